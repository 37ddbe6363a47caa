// The manifest and the saved state: parsing, the per-OS lookups, the accent rule, the state file's
// cases and its exact form, and that saving never leaves a half-written file.
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/os.h"
#include "base/path.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "support/tmp.h"

// The compiled-in manifest is the product's: its exact bytes and values.
TEST(Manifest, Embedded) {
  auto bytes = gameFS("game/launcher.json");
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes->size(), 655u);
  auto m = loadManifest(*bytes);
  ASSERT_TRUE(m.ok()) << m.error().message();
  EXPECT_EQ(m->Title, "Quillon");
  EXPECT_EQ(m->Repo, "brenvik/quillon-recomp");
  EXPECT_EQ(m->name(), "quillon-recomp");
  EXPECT_EQ(m->Accent, "#2fa84f");
  EXPECT_EQ(m->Game.Name, "Quillon (CD)");
  EXPECT_EQ(m->Game.Files, std::vector<std::string>{"FILE0001.EXE|file0001.exe"});
  EXPECT_TRUE(m->Game.Steam.empty());
  EXPECT_TRUE(m->Game.Registry.empty());
  ASSERT_EQ(m->Sources.size(), 1u);
  EXPECT_EQ(m->Sources[0].Repo, "brenvik/tarnwick");
  EXPECT_EQ(m->Sources[0].Ref, "main");
  EXPECT_EQ(m->Sources[0].Dir, "tarnwick");
  EXPECT_EQ(m->Setup.at("windows"),
            (std::vector<std::string>{"cmd", "/c", "Setup.cmd", "-Yes", "-GameDir", "{game}"}));
  EXPECT_EQ(m->Play, "Quillon*");
  EXPECT_EQ(m->Note.at("windows").substr(0, 34), "The build takes a few minutes and ");
  EXPECT_FALSE(gameFS("game/other.json").ok());
}

// Invalid JSON and values of the wrong JSON type both stop start-up; unknown keys and nulls do not.
// The manifests a newcomer reads first - the README's complete example and make run's sample -
// load, and every field of the example is taken as documented: a documentation that drifted from
// the parser would fail here.
TEST(Manifest, DocumentedExamplesLoad) {
  std::string readme = slurp(join({SOURCE_DIR, "README.md"}));
  size_t from = readme.find("```json\n");
  ASSERT_NE(from, std::string::npos) << "no JSON example in the README";
  from += 8;
  size_t to = readme.find("```", from);
  ASSERT_NE(to, std::string::npos);
  auto m = loadManifest(readme.substr(from, to - from));
  ASSERT_TRUE(m.ok()) << m.error().message();
  EXPECT_EQ(m->name(), "quillon-recomp");
  EXPECT_EQ(m->Game.Files, (std::vector<std::string>{"FILE0001.EXE|file0001.exe", "DATA\\INTRO.PAK", "*.DAT"}));
  EXPECT_EQ(m->Game.Steam, "Quillon");
  EXPECT_EQ(m->Game.Registry, std::vector<std::string>{"HKLM\\SOFTWARE\\WOW6432Node\\Brenvik\\Quillon\\InstallPath"});
  ASSERT_EQ(m->Game.Variants.size(), 2u);
  EXPECT_EQ(m->Game.Variants[0].Name, "English 1.1");
  EXPECT_EQ(m->Game.Variants[0].Sha256.count("DATA/INTRO.PAK"), 1u);
  EXPECT_EQ(m->Game.Variants[1].Name, "German 1.0");
  ASSERT_EQ(m->Sources.size(), 1u);
  EXPECT_EQ(m->Sources[0].Dir, "tarnwick");
  EXPECT_EQ(m->Play, "Quillon*");
  EXPECT_TRUE(m->noSetup().empty()) << "the example builds on both systems";
  EXPECT_EQ(perOS(m->Setup).back(), "{game}");
  EXPECT_FALSE(perOS(m->Note).empty());

  auto sample = loadManifest(slurp(join({SOURCE_DIR, "sample", "launcher.json"})));
  ASSERT_TRUE(sample.ok()) << sample.error().message();
  EXPECT_TRUE(sample->noSetup().empty()) << "make run's sample must build on every system";
  EXPECT_FALSE(sample->Game.Steam.empty()) << "scripts/sample.py stages the game in a Steam library";
}

TEST(Manifest, Errors) {
  struct {
    const char* json;
    bool ok;
  } cases[] = {
      {"not json", false},
      {"", false},
      {"[]", false},
      {R"({"title": 5})", false},
      {R"({"game": {"files": "X.EXE"}})", false},
      {R"({"setup": {"onWindows": "cmd"}})", false},
      {R"({"sources": [{"repo": 1}]})", false},
      {R"({"note": {"onWindows": ["a"]}})", false},
      {R"({"title": null, "extra": {"deep": [1, 2]}})", true},
      {"{}", true},
  };
  for (const auto& c : cases) {
    auto m = loadManifest(c.json);
    EXPECT_EQ(m.ok(), c.ok) << c.json;
    if (!m.ok()) {
      EXPECT_FALSE(m.error().message().empty()) << c.json;
    }
  }
}

// The known releases: what a well-formed list gives (names in order, paths with slashes, digests
// in lower case), and for each malformed one the error that says what is wrong and where.
TEST(Manifest, Variants) {
  const std::string a64(64, 'a'), b64 = std::string(63, 'B') + "0", b64lower = std::string(63, 'b') + "0";
  auto game = [](const std::string& variants) { return R"({"game": {"name": "Q", "variants": )" + variants + "}}"; };
  auto one = [&](const std::string& sha) { return game(R"([{"name": "English 1.1", "sha256": )" + sha + "}]"); };
  // A "sha256" object of one file, its digest d.
  auto file = [&](const std::string& key, const std::string& d) { return one(R"({")" + key + R"(": ")" + d + R"("})"); };

  auto m = loadManifest(game(R"([{"name": "English 1.1", "sha256": {"FILE0001.EXE": ")" + a64 +
                             R"(", "DATA\\INTRO.PAK": ")" + b64 + R"("}},
                                 {"name": "German 1.0", "sha256": {"file0001.exe": ")" + b64 + R"("}, "extra": 1}])"));
  ASSERT_TRUE(m.ok()) << m.error().message();
  ASSERT_EQ(m->Game.Variants.size(), 2u);
  EXPECT_EQ(m->Game.Variants[0].Name, "English 1.1");
  EXPECT_EQ(m->Game.Variants[0].Sha256,
            (std::map<std::string, std::string>{{"FILE0001.EXE", a64}, {"DATA/INTRO.PAK", b64lower}}));
  EXPECT_EQ(m->Game.Variants[1].Name, "German 1.0");
  EXPECT_EQ(m->Game.Variants[1].Sha256, (std::map<std::string, std::string>{{"file0001.exe", b64lower}}));
  auto none = loadManifest(R"({"game": {"name": "Q", "variants": null}})");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->Game.Variants.empty());

  const std::string sha = R"({"FILE0001.EXE": ")" + a64 + R"("})";
  const std::string notInside = ": not the path of a file inside the game folder";
  const std::string notDigest = ": not a SHA-256 digest of 64 hexadecimal digits";
  const std::pair<std::string, std::string> bad[] = {
      {game(R"("English")"), "cannot read string into game.variants of type []variant"},
      {game("[]"), "game.variants: no release is listed (leave the key out when the recomp knows none)"},
      {game("[5]"), "cannot read number into game.variants[0] of type variant"},
      {game("[{}]"), "game.variants[0]: a release without a name"},
      {game(R"([{"sha256": )" + sha + "}]"), "game.variants[0]: a release without a name"},
      {game(R"([{"name": 11, "sha256": )" + sha + "}]"), "cannot read number into game.variants[0].name of type string"},
      {game(R"([{"name": "English 1.1"}])"), R"(game.variants[0]: "English 1.1" names no file in "sha256")"},
      {one("{}"), R"(game.variants[0]: "English 1.1" names no file in "sha256")"},
      {one(R"(["FILE0001.EXE"])"), "cannot read array into game.variants[0].sha256 of type map[string]string"},
      {one(R"({"FILE0001.EXE": 5})"), R"(cannot read number into game.variants[0].sha256["FILE0001.EXE"] of type string)"},
      {one(R"({"FILE0001.EXE": null})"), R"(game.variants[0].sha256["FILE0001.EXE"])" + notDigest},
      {file("FILE0001.EXE", "abc"), R"(game.variants[0].sha256["FILE0001.EXE"])" + notDigest},
      {file("FILE0001.EXE", std::string(63, 'a') + "g"), R"(game.variants[0].sha256["FILE0001.EXE"])" + notDigest},
      {file("FILE0001.EXE", a64 + "0"), R"(game.variants[0].sha256["FILE0001.EXE"])" + notDigest},
      {file("", a64), R"(game.variants[0].sha256[""])" + notInside},
      {file("/etc/passwd", a64), R"(game.variants[0].sha256["/etc/passwd"])" + notInside},
      {file(R"(\\GAME\\X.EXE)", a64), R"(game.variants[0].sha256["\\GAME\\X.EXE"])" + notInside},
      {file(R"(C:\\X.EXE)", a64), R"(game.variants[0].sha256["C:\\X.EXE"])" + notInside},
      {file("../X.EXE", a64), R"(game.variants[0].sha256["../X.EXE"])" + notInside},
      {file(R"(DATA\\..\\..\\X.EXE)", a64), R"(game.variants[0].sha256["DATA\\..\\..\\X.EXE"])" + notInside},
      {file("DATA//X.PAK", a64), R"(game.variants[0].sha256["DATA//X.PAK"])" + notInside},
      {file("./X.EXE", a64), R"(game.variants[0].sha256["./X.EXE"])" + notInside},
      {file("DATA/", a64), R"(game.variants[0].sha256["DATA/"])" + notInside},
      {file(R"(X\u0001.EXE)", a64), R"(game.variants[0].sha256["X\u0001.EXE"])" + notInside},
      {one(R"({"FILE0001.EXE": ")" + a64 + R"(", "file0001.exe": ")" + a64 + R"("})"),
       R"(game.variants[0].sha256: "FILE0001.EXE" and "file0001.exe" name the same file)"},
      {one(R"({"DATA/X.PAK": ")" + a64 + R"(", "DATA\\X.PAK": ")" + a64 + R"("})"),
       R"(game.variants[0].sha256: "DATA/X.PAK" and "DATA\\X.PAK" name the same file)"},
      {game(R"([{"name": "English 1.1", "sha256": )" + sha + R"(}, {"name": "English 1.1", "sha256": )" + sha + "}]"),
       R"(game.variants: two releases are named "English 1.1")"},
      {game(R"([{"name": "English 1.1", "sha256": )" + sha + R"(}, {"name": "German 1.0", "sha256": {"X": "1"}}])"),
       R"(game.variants[1].sha256["X"])" + notDigest},
  };
  for (const auto& [json, want] : bad) {
    auto r = loadManifest(json);
    ASSERT_FALSE(r.ok()) << json;
    EXPECT_EQ(r.error().message(), want) << json;
  }
}

TEST(Manifest, Name) {
  Manifest m;
  const std::pair<const char*, const char*> cases[] = {
      {"brenvik/quillon-recomp", "quillon-recomp"},
      {"brenvik/quillon-recomp/", "quillon-recomp"},
      {"solo", "solo"},
      {"", "."},
  };
  for (auto [repo, want] : cases) {
    m.Repo = repo;
    EXPECT_EQ(m.name(), want) << repo;
  }
}

// This system's key wins even when empty; "default" is only the fall-back.
TEST(Manifest, PerOS) {
  std::string os = osName;
  using Texts = std::map<std::string, std::string>;
  EXPECT_EQ(perOS(Texts{{os, "mine"}, {"default", "d"}}), "mine");
  EXPECT_EQ(perOS(Texts{{os, ""}, {"default", "d"}}), "");
  EXPECT_EQ(perOS(Texts{{"default", "d"}}), "d");
  EXPECT_EQ(perOS(Texts{{"plan9", "x"}}), "");
  using Lists = std::map<std::string, std::vector<std::string>>;
  EXPECT_EQ(perOS(Lists{{os, {}}, {"default", {"sh"}}}), std::vector<std::string>{});
  EXPECT_EQ(perOS(Lists{{"default", {"sh", "x"}}}), (std::vector<std::string>{"sh", "x"}));
  EXPECT_TRUE(perOS(Lists{}).empty());
}

TEST(Manifest, Accent) {
  struct {
    const char* in;
    bool ok;
    Color want;
  } cases[] = {
      {"#2fa84f", true, rgb(47, 168, 79)},
      {"2fa84f", true, rgb(47, 168, 79)},
      {"#abc", true, rgb(0, 10, 188)},  // no short-form expansion
      {"#ff2fa84f", true, rgb(47, 168, 79)},
      {"#00000000002fa84f", true, rgb(47, 168, 79)},  // fits in 32 bits
      {"#1ff2fa84f", false, {}},
      {"##2fa84f", false, {}},
      {"#", false, {}},
      {"", false, {}},
      {"#-2fa84f", false, {}},
      {"#0x2fa84f", false, {}},
      {"#2fa84g", false, {}},
  };
  for (const auto& c : cases) {
    auto got = parseAccent(c.in);
    EXPECT_EQ(got.has_value(), c.ok) << c.in;
    if (got && c.ok) {
      EXPECT_EQ(*got, c.want) << c.in;
    }
  }
  App a;
  a.manifest.Accent = "##2fa84f";
  applyAccent(a);
  EXPECT_EQ(a.paint.accent, rgb(208, 52, 44));
  a.manifest.Accent = "";
  applyAccent(a);
  EXPECT_EQ(a.paint.accent, (Color{0xD0, 0x34, 0x2C, 0xFF}));
}

// The state file's cases: partial files, extra keys, a present empty root, garbage.
TEST(State, Parse) {
  struct {
    const char* json;
    bool ok;
    State want;
  } cases[] = {
      {R"({"game": "G"})", true, {"R0", "G", ""}},
      {R"({"root": "", "game": "G", "built": "B", "other": 1})", true, {"", "G", "B"}},
      {R"({"root": 5, "game": "G"})", true, {"R0", "G", ""}},
      {"not json", false, {"R0", "", ""}},
      {"[1]", false, {"R0", "", ""}},
      {"", false, {"R0", "", ""}},
      // A bare drive is that drive's root on Windows (its current folder would be another).
      {R"({"root": "E:", "game": "D:"})", true, {onWindows ? "E:\\" : "E:", onWindows ? "D:\\" : "D:", ""}},
      {R"({"game": "d:"})", true, {"R0", onWindows ? "d:\\" : "d:", ""}},
      {R"({"game": "D:\\"})", true, {"R0", "D:\\", ""}},
      {R"({"game": "D:\\Games\\Q"})", true, {"R0", "D:\\Games\\Q", ""}},
  };
  for (const auto& c : cases) {
    State st{"R0", "", ""};
    EXPECT_EQ(parseState(c.json, st), c.ok) << c.json;
    EXPECT_EQ(st.Root, c.want.Root) << c.json;
    EXPECT_EQ(st.Game, c.want.Game) << c.json;
    EXPECT_EQ(st.Built, c.want.Built) << c.json;
  }
}

// The file's form, byte for byte: three keys always, two-space indent, no final newline.
TEST(State, Form) {
  EXPECT_EQ(encodeState({"", "", ""}), "{\n  \"root\": \"\",\n  \"game\": \"\",\n  \"built\": \"\"\n}");
  EXPECT_EQ(encodeState({"C:\\Users\\Zoë\\recomp", "D:\\Games\\\"Q\"", "abc"}),
            "{\n  \"root\": \"C:\\\\Users\\\\Zoë\\\\recomp\",\n  \"game\": \"D:\\\\Games\\\\\\\"Q\\\"\",\n"
            "  \"built\": \"abc\"\n}");
  EXPECT_EQ(jsonQuote("tab\there\x01"), "\"tab\\there\\u0001\"");
  // Bytes that are not UTF-8 cannot go into JSON; they become U+FFFD rather than a broken file.
  EXPECT_EQ(jsonQuote("a\xff" "b"), "\"a\xEF\xBF\xBD" "b\"");
  State back;
  ASSERT_TRUE(parseState(encodeState({"r\"\\", "g\n", "b"}), back));
  EXPECT_EQ(back.Root, "r\"\\");
  EXPECT_EQ(back.Game, "g\n");
}

// Loading through the configuration folder, saving, and reloading gives the same state; the old
// file is replaced whole (no temporary file is left beside it).
TEST(State, SaveAndLoad) {
  TempDir t;
  std::string cfgVar = onWindows ? "APPDATA" : "XDG_CONFIG_HOME";
  std::string old = getEnv(cfgVar);
  ASSERT_TRUE(setEnv(cfgVar, t.path()));
  App a;
  a.manifest.Repo = "brenvik/quillon-recomp";
  loadState(a);
  EXPECT_EQ(a.stateFile, join({t.path(), "vostrel", "quillon-recomp.json"}));
  EXPECT_EQ(a.state.Root, join({home(), "recomp"}));
  EXPECT_EQ(a.repoDir(), join({home(), "recomp", "quillon-recomp"}));
  put(a.stateFile, "garbage");
  loadState(a);
  EXPECT_EQ(a.state.Game, "");
  a.state.Game = "G";
  a.save();
  EXPECT_EQ(slurp(a.stateFile), encodeState(a.state));
  auto entries = listDir(dir(a.stateFile));
  ASSERT_TRUE(entries.ok());
  EXPECT_EQ(entries->size(), 1u);
  App b;
  b.manifest = a.manifest;
  loadState(b);
  EXPECT_EQ(b.state.Game, "G");
  EXPECT_EQ(b.state.Root, a.state.Root);
  setEnv(cfgVar, old);
}

// A save that cannot write leaves the old file as it was and says nothing.
TEST(State, FailedSaveKeepsOldFile) {
  TempDir t;
  App a;
  a.stateFile = t / "missing-parent-is-a-file/x.json";
  put(t / "missing-parent-is-a-file", "a file, not a folder");
  a.save();  // silent
  EXPECT_EQ(slurp(t / "missing-parent-is-a-file"), "a file, not a folder");
}
