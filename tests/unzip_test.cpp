// Unpacking an archive over a folder: the top-level folder dropped, the containment test with its
// exact text, execute bits, links, unpacking over an existing tree, long paths, and what stays on
// disk when an entry fails.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/os.h"
#include "base/path.h"
#include "core/fetch.h"
#include "core/zip.h"
#include "platform/fs.h"
#include "support/tmp.h"
#include "support/zipwrite.h"

namespace fs = std::filesystem;

namespace {

std::string writeZip(const TempDir& t, const std::vector<ZipItem>& items) {
  std::string p = t / "src.zip";
  put(p, makeZip(items));
  return p;
}

int perms(const std::string& p) { return int(fs::status(fs::u8path(p)).permissions()) & 0777; }
bool exists(const std::string& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(fs::u8path(p), ec));
}

}  // namespace

TEST(Unzip, DropsTopFolderAndLooseFiles) {
  TempDir t;
  std::string dest = t / "out";
  auto zip = writeZip(t, {zdir("top/"), zfile("README", "loose"), zdir("top/a/"), zfile("top/a/b.txt", "bee")});
  Error e = unzip(zip, dest);
  ASSERT_FALSE(e) << e.message();
  EXPECT_EQ(slurp(join({dest, "a", "b.txt"})), "bee");
  auto list = listDir(dest);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 1u) << "only a/ belongs in the destination";
  EXPECT_EQ((*list)[0].name, "a");
  EXPECT_FALSE(exists(t / "README"));
}

TEST(Unzip, RefusesPathsOutsideTheFolderAndStops) {
  std::vector<std::string> names = {"top/../x", "top/a/../../x", "top/a/.."};
  if (onWindows) names.push_back("top/a\\..\\..\\x");  // the backslash separates on Windows
  for (const auto& name : names) {
    TempDir t;
    std::string dest = t / "out";
    auto zip = writeZip(t, {zfile("top/first.txt", "1"), zfile(name, "evil"), zfile("top/after.txt", "2")});
    Error e = unzip(zip, dest);
    ASSERT_TRUE(e) << name << " was unpacked";
    EXPECT_EQ(e.message(), name + ": a path outside the folder");
    EXPECT_TRUE(exists(join({dest, "first.txt"}))) << "entries before the bad one stay";
    EXPECT_FALSE(exists(join({dest, "after.txt"}))) << "nothing after the bad one is written";
    EXPECT_FALSE(exists(t / "x"));
  }
}

TEST(Unzip, OddNamesThatStayInside) {
  TempDir t;
  std::string dest = t / "out";
  auto zip = writeZip(t, {zfile("top//abs.txt", "a"), zfile("top/./dot.txt", "d"), zfile("top/a/../b.txt", "b")});
  Error e = unzip(zip, dest);
  ASSERT_FALSE(e) << e.message();
  EXPECT_EQ(slurp(join({dest, "abs.txt"})), "a");
  EXPECT_EQ(slurp(join({dest, "dot.txt"})), "d");
  EXPECT_EQ(slurp(join({dest, "b.txt"})), "b");
}

TEST(Unzip, ExecuteBitsAreKept) {
  struct Case {
    int mode;  // as recorded in the archive; 0: made on MS-DOS
    int want;
  } cases[] = {{0755, 0755}, {0644, 0644}, {0600, 0644}, {0700, 0744}, {0777, 0755}, {0100, 0744}, {0, 0644}};
  TempDir t;
  std::vector<ZipItem> items;
  for (const auto& c : cases) {
    ZipItem it = zfile("top/m" + std::to_string(c.mode), "x", c.mode);
    if (c.mode == 0) it.mode = 0;
    items.push_back(it);
  }
  std::string dest = t / "out";
  Error e = unzip(writeZip(t, items), dest);
  ASSERT_FALSE(e) << e.message();
  for (const auto& c : cases) {
    std::string p = join({dest, "m" + std::to_string(c.mode)});
    ASSERT_TRUE(fileExists(p)) << p;
    if (!onWindows) {
      EXPECT_EQ(perms(p), c.want) << std::oct << "recorded " << c.mode;
    }
  }
}

TEST(Unzip, SymbolicLinksProduceNothing) {
  TempDir t;
  std::string dest = t / "out";
  Error e = unzip(writeZip(t, {zfile("top/target.txt", "t"), zlink("top/link", "target.txt"),
                               zlink("top/escape", "../../../etc/passwd")}),
                  dest);
  ASSERT_FALSE(e) << e.message();
  EXPECT_TRUE(exists(join({dest, "target.txt"})));
  EXPECT_FALSE(exists(join({dest, "link"})));
  EXPECT_FALSE(exists(join({dest, "escape"})));
}

TEST(Unzip, OverAnExistingTreeRewritesAndKeepsExtras) {
  TempDir t;
  std::string dest = t / "out";
  put(join({dest, "a", "b.txt"}), "an old and much longer content");
  put(join({dest, "extra.txt"}), "mine");
  ASSERT_FALSE(setMode(join({dest, "a", "b.txt"}), 0600));
  Error e = unzip(writeZip(t, {zfile("top/a/b.txt", "new"), zfile("top/run", "#!", 0755)}), dest);
  ASSERT_FALSE(e) << e.message();
  EXPECT_EQ(slurp(join({dest, "a", "b.txt"})), "new") << "the old file is truncated, not overlaid";
  EXPECT_EQ(slurp(join({dest, "extra.txt"})), "mine");
  if (!onWindows) {
    EXPECT_EQ(perms(join({dest, "a", "b.txt"})), 0644) << "an existing file gets the new bits too";
  }
  // Twice in a row gives the same tree.
  e = unzip(writeZip(t, {zfile("top/a/b.txt", "new"), zfile("top/run", "#!", 0755)}), dest);
  ASSERT_FALSE(e) << e.message();
  EXPECT_EQ(slurp(join({dest, "a", "b.txt"})), "new");
  if (!onWindows) {
    EXPECT_EQ(perms(join({dest, "run"})), 0755);
  }
}

TEST(Unzip, ArchivesMadeByInfoZip) {
  // One written to a file, one to a pipe (sizes in data descriptors), both with a link, an
  // executable script and a deflated file.
  for (const char* name : {"infozip.zip", "infozip-stream.zip"}) {
    TempDir t;
    std::string dest = t / "out";
    Error e = unzip(std::string(FIXTURES_DIR) + "/zip/" + name, dest);
    ASSERT_FALSE(e) << name << ": " << e.message();
    EXPECT_EQ(slurp(join({dest, "a", "b.txt"})), "bee\n") << name;
    std::string numbers = slurp(join({dest, "a", "numbers.txt"}));
    EXPECT_EQ(numbers.size(), 108894u) << name;
    EXPECT_EQ(numbers.substr(0, 4), "1\n2\n");
    EXPECT_FALSE(exists(join({dest, "link"}))) << name;
    if (!onWindows) {
      EXPECT_EQ(perms(join({dest, "run.sh"})), 0755) << name;
    }
  }
}

TEST(Unzip, LongPaths) {
  // Far beyond Windows' 260-character MAX_PATH, as the code host's deep trees under a build root.
  TempDir t;
  std::string dest = t / "out";
  std::string rel;
  for (int i = 0; i < 8; i++) rel += std::string(40, char('a' + i)) + "/";
  std::string name = "top/" + rel + "file.txt";
  Error e = unzip(writeZip(t, {zfile(name, "deep")}), dest);
  ASSERT_FALSE(e) << e.message();
  std::string p = join({dest, rel + "file.txt"});
  EXPECT_GT(p.size(), 300u);
  EXPECT_EQ(slurp(p), "deep");
}

TEST(Unzip, FailuresKeepWhatWasWritten) {
  TempDir t;
  std::string dest = t / "out";
  ZipItem bad = zfile("top/bad.bin", std::string(5000, 'z'));
  bad.badCrc = 1;
  Error e = unzip(writeZip(t, {zfile("top/good.txt", "g"), bad, zfile("top/later.txt", "l")}), dest);
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "top/bad.bin: the archive is damaged (checksum mismatch)");
  EXPECT_EQ(slurp(join({dest, "good.txt"})), "g");
  EXPECT_FALSE(exists(join({dest, "later.txt"})));

  // The zip reader's own error comes back unchanged.
  std::string notZip = t / "page.html";
  put(notZip, "<html></html>");
  auto z = ZipArchive::open(notZip);
  ASSERT_FALSE(z.ok());
  e = unzip(notZip, dest);
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), z.error().message());

  // A folder that cannot be made: the destination lies under a file.
  put(t / "file", "x");
  e = unzip(writeZip(t, {zfile("top/a.txt", "a")}), join({t / "file", "sub"}));
  EXPECT_TRUE(e) << "unpacked under a file";
}

TEST(Unzip, EntriesWithWrappingSizesStopItAndWriteNothing) {
  // Sizes near 2^64 once wrapped the reader's range test: a deflated entry was filled with memory
  // from past the reader's buffers until the process died, a stored one became an empty file
  // and the unpacking succeeded. The central directory is checked whole when the archive is
  // opened, so a lying entry stops the unpacking before anything is written.
  struct Case {
    const char* why;
    bool deflate;
    std::function<void(ZipCentral&)> lie;
  } cases[] = {
      {"deflated, sizes wrap to the data's start", true, [](ZipCentral& c) { c.size = c.csize = 0 - c.dataStart; }},
      {"stored, sizes wrap to the data's start", false, [](ZipCentral& c) { c.size = c.csize = 0 - c.dataStart; }},
      {"stored, sizes of 2^64-1", false, [](ZipCentral& c) { c.size = c.csize = ~uint64_t(0); }},
      {"deflated, sizes of 2^64-1", true, [](ZipCentral& c) { c.size = c.csize = ~uint64_t(0); }},
  };
  for (const auto& c : cases) {
    TempDir t;
    std::string dest = t / "out";
    ZipItem bad = zfile("top/sub/bad.bin", std::string(300000, 'x'), 0644, c.deflate);
    bad.lie = c.lie;
    // A first entry large enough that the sizes summed with a header's length wrap as well.
    std::string first(2000, '1');
    Error e = unzip(writeZip(t, {zfile("top/first.txt", first, 0644, false), bad, zfile("top/after.txt", "2")}), dest);
    ASSERT_TRUE(e) << c.why << ": unpacked";
    EXPECT_EQ(e.message().rfind("top/sub/bad.bin: the archive is damaged (", 0), 0u) << c.why << ": " << e.message();
    EXPECT_FALSE(exists(join({dest, "sub", "bad.bin"}))) << c.why << ": a file was made for the bad entry";
    EXPECT_FALSE(exists(join({dest, "first.txt"}))) << c.why;
    EXPECT_FALSE(exists(join({dest, "after.txt"}))) << c.why;
  }
}

namespace {

// What a fetch's watcher is told, in order.
struct Told : FetchProgress {
  std::vector<std::pair<int64_t, int64_t>> files;
  int writes = 0;
  void seen(int64_t, int64_t) override { ADD_FAILURE() << "unzip told of bytes"; }
  void unpacked(int64_t done, int64_t total) override { files.push_back({done, total}); }
  void writing() override { writes++; }
};

}  // namespace

// The files are counted as they are written: 0 of n first, then each one; folders, links, the
// top-level folder and loose files are not files to unpack. A large file tells of its blocks as
// they are written. A refused entry ends the count where it stands.
TEST(Unzip, TellsTheFilesAsTheyAreWritten) {
  TempDir t;
  Told told;
  std::string big(600 * 1024, 'b');  // more than one block of extract's buffer
  Error e = unzip(writeZip(t, {zdir("top/"), zfile("README", "loose"), zfile("top/a.txt", "a"), zdir("top/sub/"),
                               zfile("top/sub/big.bin", big, 0644, false), zlink("top/link", "a.txt"),
                               zfile("top/sub/c.txt", "c")}),
                  t / "out", nullptr, &told);
  ASSERT_FALSE(e) << e.message();
  std::vector<std::pair<int64_t, int64_t>> want = {{0, 3}, {1, 3}, {2, 3}, {3, 3}};
  EXPECT_EQ(told.files, want);
  EXPECT_GE(told.writes, 3) << "a file of three blocks told of fewer";

  Told cut;
  TempDir u;
  e = unzip(writeZip(u, {zfile("top/a.txt", "a"), zfile("top/../x", "evil"), zfile("top/b.txt", "b")}), u / "out",
            nullptr, &cut);
  ASSERT_TRUE(e);
  want = {{0, 3}, {1, 3}};
  EXPECT_EQ(cut.files, want);
}
