// The screenshot mode driven through the real tick and draw: the eight scenes, one PNG each in a
// folder made on the first save, the end of the run, and what each scene stages.
#include <gtest/gtest.h>

#include <chrono>

#include "app/shots.h"
#include "base/os.h"
#include "base/path.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "support/screen.h"

namespace {

// Points the system's temporary folder at a test folder for the scope, to see that nothing is left there.
class TempFolderEnv {
 public:
  explicit TempFolderEnv(const std::string& dir) {
    for (const char* v : names()) {
      old_.push_back({v, hasEnv(v), getEnv(v)});
      (void)setEnv(v, dir);
    }
  }
  ~TempFolderEnv() {
    for (const Saved& s : old_) s.had ? (void)setEnv(s.name, s.value) : (void)unsetEnv(s.name);
  }

 private:
  static std::vector<const char*> names() {
    if (onWindows) return {"TMP", "TEMP"};
    return {"TMPDIR"};
  }
  struct Saved {
    std::string name;
    bool had;
    std::string value;
  };
  std::vector<Saved> old_;
};

class Shots : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    a.manifest.Game.Steam = "Quillon";
    env = std::make_unique<TempFolderEnv>(tmp / "temp");
    put(tmp / "temp/.keep");
  }
  void TearDown() override { env.reset(); }

  // Runs ticks of the director over app, each followed by `draws` frames, until tick ends the
  // loop; the number of ticks.
  static int run(ShotDirector& d, App& app, int draws, int limit = 200) {
    Frame fr;
    for (int tick = 1; tick <= limit; tick++) {
      if (!d.tick(Input{})) return tick;
      for (int i = 0; i < draws; i++) {
        fr.reset(int(900 * app.paint.scale), int(580 * app.paint.scale));
        app.restate();
        d.draw(fr);
      }
    }
    return -1;
  }
  // The director over a, saving into folder.
  ShotDirector& shoot(const std::string& folder) {
    director = std::make_unique<ShotDirector>(a, folder);
    return *director;
  }
  int run(int draws) { return run(*director, a, draws); }

  std::vector<std::string> pngs(const std::string& d) {
    std::vector<std::string> names;
    auto l = listDir(d);
    if (l.ok())
      for (const DirEntry& e : *l) names.push_back(e.name);
    return names;
  }

  std::unique_ptr<TempFolderEnv> env;
  std::unique_ptr<ShotDirector> director;
};

uint32_t be32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint32_t(uint8_t(s[at + 3]));
}

const std::vector<std::string> allFiles = {"screen-0.png", "screen-1.png", "screen-2.png", "screen-3.png",
                                           "screen-4.png", "screen-5.png", "screen-6.png", "screen-7.png"};

// A folder that does not exist is made on the first save; eight PNGs of the whole 900 × 580
// screen come out and the loop ends at tick 66.
TEST_F(Shots, EightScreensIntoANewFolder) {
  ShotDirector& d = shoot(tmp / "out/deeper");
  EXPECT_EQ(run(1), 66);
  ASSERT_EQ(pngs(d.folder()), allFiles);
  for (const std::string& n : allFiles) {
    std::string png = slurp(join({d.folder(), n}));
    ASSERT_GT(png.size(), 33u) << n;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << n;
    EXPECT_EQ(be32(png, 16), 900u) << n;
    EXPECT_EQ(be32(png, 20), 580u) << n;
  }
}

// The device size counts: at scale = 2 the files are 1800 × 1160.
TEST_F(Shots, DevicePixels) {
  a.paint.scale = 2;
  ShotDirector& d = shoot(tmp / "out");
  EXPECT_EQ(run(1), 66);
  ASSERT_EQ(pngs(d.folder()), allFiles);
  std::string png = slurp(join({d.folder(), "screen-0.png"}));
  EXPECT_EQ(be32(png, 16), 1800u);
  EXPECT_EQ(be32(png, 20), 1160u);
}

// A display that draws several frames per tick still gives one file per scene, each of its own
// scene: the same bytes as with one frame per tick, and no scene skipped.
TEST_F(Shots, SeveralFramesPerTickStillOneFilePerScene) {
  shoot(tmp / "one");
  EXPECT_EQ(run(1), 66);

  App b;
  prepare(b, a.state.Root);
  b.manifest.Game.Steam = "Quillon";
  ShotDirector three(b, tmp / "three");
  EXPECT_EQ(run(three, b, 3), 66);
  ASSERT_EQ(pngs(three.folder()), allFiles);
  for (const std::string& n : allFiles)
    EXPECT_TRUE(slurp(join({three.folder(), n})) == slurp(join({tmp / "one", n}))) << n << " differs";
}

// Nothing stops the run: a folder that cannot be made yields no files and the loop still ends.
TEST_F(Shots, UnwritableFolder) {
  put(tmp / "plain");
  ShotDirector& d = shoot(tmp / "plain/sub");
  EXPECT_EQ(run(1), 66);
  EXPECT_FALSE(isDir(d.folder()));
  EXPECT_EQ(d.saved(), 8);
}

// Scene 0 shows the game found where a Steam library most often holds it: the same folder at
// every run (the README's picture must not change from one rendering to the next), and nothing is
// made on disk for it, in the temporary folder or anywhere else.
TEST_F(Shots, SceneZeroShowsTheGameInAFixedSteamFolder) {
  ShotDirector& d = shoot(tmp / "out");
  ASSERT_TRUE(d.tick(Input{}));
  EXPECT_EQ(a.state.Game, onWindows ? "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Quillon"
                               : "/home/player/.local/share/Steam/steamapps/common/Quillon");
  EXPECT_EQ(a.found, "Found in your Steam library");
  EXPECT_EQ(a.run.screen, Screen::start);
  screen();
  EXPECT_NE(textOp(f, "Found in your Steam library"), nullptr);
  EXPECT_EQ(a.paint.nextHits.size(), 3u) << "the build button is enabled";

  EXPECT_GT(run(1), 0);
  auto l = listDir(tmp / "temp");
  ASSERT_TRUE(l.ok());
  std::vector<std::string> names;
  for (const DirEntry& e : *l) names.push_back(e.name);
  EXPECT_EQ(names, std::vector<std::string>{".keep"}) << "the run left something in the temporary folder";
}

// What each scene stages, read after the tick that stages it.
TEST_F(Shots, Scenes) {
  ShotDirector& d = shoot(tmp / "out");
  auto tickTo = [&](int64_t frame) {
    while (a.paint.frame < frame) {
      ASSERT_TRUE(d.tick(Input{}));
      // Through the director, which saves the frame of each scene and then stages the next.
      f.reset(900, 580);
      a.restate();
      d.draw(f);
    }
  };

  tickTo(9);
  EXPECT_EQ(a.run.screen, Screen::start);
  EXPECT_EQ(a.state.Game, "");
  screen();
  EXPECT_NE(textOp(f, "Quillon (CD) was not found yet"), nullptr);

  tickTo(17);
  EXPECT_EQ(a.run.screen, Screen::work);
  EXPECT_FALSE(a.details);
  EXPECT_EQ(a.run.step, 4);
  EXPECT_EQ(a.run.steps, 11);
  EXPECT_EQ(a.msg, "");
  screen();
  EXPECT_NE(textOp(f, "Step 4 of 11:  Velmire: finding every function (about 15 minutes, once)"), nullptr);
  EXPECT_NE(textOp(f, "12m34s so far. The first build is long; you can leave it running."), nullptr);
  Box fill = box(f, a.paint.accent);
  EXPECT_NEAR(fill.x1, 36 + 828.0 * 3 / 11, 1e-3);

  tickTo(25);
  EXPECT_TRUE(a.details);
  screen();
  const char* sample[] = {"[2/11] Copying your copy of Skarrow 2 into game\\",
                          "  Already in game\\ (skipping).",
                          "",
                          "[3/11] Velmire: analysing oskrel.exe (seconds)",
                          "  Already done (skipping).",
                          "",
                          "[4/11] Velmire: finding every function (about 15 minutes, once)",
                          "  Disassembling..."};
  // All eight in their rows (the empty ones draw nothing but keep their row).
  std::vector<std::pair<std::string, float>> out, want;
  for (const Op& o : texts(f))
    if (o.face == a.paint.face(12, FontKind::mono)) out.push_back({o.s, o.y});
  for (size_t i = 0; i < std::size(sample); i++)
    if (*sample[i]) want.push_back({sample[i], float(268 + 16.5 * double(i))});
  EXPECT_EQ(out, want);

  tickTo(33);
  EXPECT_EQ(a.run.screen, Screen::done);
  EXPECT_EQ(a.launchers, (std::vector<std::string>{join({a.repoDir(), "Velmire (recomp).cmd"}),
                                                   join({a.repoDir(), "Skarrow 2 (recomp).cmd"})}));
  screen();
  EXPECT_NE(textOp(f, "Play Velmire"), nullptr);
  EXPECT_NE(textOp(f, "Play Skarrow 2"), nullptr);
  EXPECT_EQ(textOp(f, "Add to Steam"), nullptr) << "the done screen of a computer without Steam";

  tickTo(41);
  EXPECT_EQ(a.run.screen, Screen::fail);
  EXPECT_EQ(a.run.logPath, "x");
  EXPECT_TRUE(a.run.reason.starts_with("the Visual Studio Build Tools did not install."));
  ASSERT_EQ(a.run.lines.size(), 15u);
  EXPECT_EQ(a.run.lines[9], "[1/11] Checking the tools the pipeline needs");
  EXPECT_TRUE(a.run.lines[14].starts_with("Setup stopped: "));
  screen();
  EXPECT_NE(textOp(f, "Open the log"), nullptr);
  EXPECT_EQ(a.paint.nextHits.size(), 3u) << "Open the log is enabled";

  // The copy found in the sample library, but not a release the recomp knows: the warning in the
  // note's place, the build button on. With no release known it names the file that proves the game.
  tickTo(49);
  EXPECT_EQ(a.run.screen, Screen::start);
  EXPECT_EQ(a.found, "Found in your Steam library");
  EXPECT_EQ(a.copy.is, CopyCheck::Is::unknown);
  screen();
  EXPECT_NE(textOp(f, "Found in your Steam library"), nullptr);
  std::string warning;
  for (const Op& o : texts(f))
    if (o.c == warn && o.y >= 376) warning += (warning.empty() ? "" : " ") + o.s;
  EXPECT_EQ(warning, "This copy of Quillon (CD) is not one the recomp knows: FILE0001.EXE differs from every known "
                     "release. The build may fail.");
  EXPECT_EQ(a.paint.nextHits.size(), 3u) << "the build button is enabled";

  // The done screen again, where Steam is installed, after "Add to Steam" was pressed.
  tickTo(57);
  EXPECT_EQ(a.run.screen, Screen::done);
  EXPECT_EQ(a.launchers.size(), 2u);
  EXPECT_TRUE(a.steamShown);
  EXPECT_EQ(a.msg, "Added to Steam: 2 games. Start Steam to see them.");
  screen();
  EXPECT_NE(textOp(f, "Add to Steam"), nullptr);
  EXPECT_NE(textOp(f, "Play Velmire"), nullptr);

  tickTo(65);
  EXPECT_TRUE(a.quitting);
  EXPECT_FALSE(d.tick(Input{}));
}

// The unknown copy's scene names the first file of the first known release where the manifest
// knows releases, else the first spelling of the file that proves the game, a pattern made plain.
TEST_F(Shots, UnknownCopyScenesFile) {
  const struct {
    std::vector<std::string> files;
    std::vector<Variant> variants;
    std::string named;
  } cases[] = {
      {{"FILE0001.EXE|file0001.exe"}, {}, "FILE0001.EXE"},
      {{"*.D?T"}, {}, "game.DxT"},
      {{"FILE0001.EXE"}, {{"English 1.1", {{"DATA/QUILLON.DAT", std::string(64, 'a')}, {"SETUP.EXE", std::string(64, 'b')}}}},
       join({"DATA/QUILLON.DAT"})},
  };
  for (const auto& c : cases) {
    App b;
    prepare(b, a.state.Root);
    b.manifest.Game.Files = c.files;
    b.manifest.Game.Variants = c.variants;
    ShotDirector d(b, tmp / "out");
    Frame fr;
    while (b.paint.frame < 49) {
      ASSERT_TRUE(d.tick(Input{}));
      fr.reset(900, 580);
      d.draw(fr);  // each scene's save moves the director on to the next
    }
    EXPECT_EQ(b.copy.differs, c.named);
  }
}

}  // namespace
