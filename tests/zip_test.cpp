// The zip reader over archives made by the test writer: methods, modes, descriptors, zip64, and
// the damaged, truncated and foreign files it must refuse with a text that says so.
#include <gtest/gtest.h>

#include "core/zip.h"
#include "platform/fs.h"
#include "support/tmp.h"
#include "support/zipwrite.h"

namespace {

// Every entry's bytes, in order; the first error instead when reading fails.
Result<std::vector<std::string>> readAll(const ZipArchive& z) {
  std::vector<std::string> out;
  for (const auto& e : z.entries()) {
    auto r = e.open();
    if (!r.ok()) return r.error();
    std::string data;
    char buf[1000];  // small, so that entries are read in many pieces
    for (;;) {
      auto n = (*r)->read(buf, sizeof buf);
      if (!n.ok()) return n.error();
      if (*n == 0) break;
      data.append(buf, *n);
    }
    out.push_back(std::move(data));
  }
  return out;
}

std::string pattern(size_t n) {
  std::string s;
  s.reserve(n);
  uint32_t x = 12345;
  for (size_t i = 0; i < n; i++) {
    x = x * 1103515245 + 12345;
    s.push_back(char(i % 3 ? 'a' + (x >> 16) % 4 : (x >> 8)));
  }
  return s;
}

struct ZipFile {
  TempDir t;
  std::string path;
  explicit ZipFile(const std::string& bytes) : path(t / "a.zip") { put(path, bytes); }
};

}  // namespace

TEST(Zip, ReadsEveryKindOfArchive) {
  std::vector<ZipItem> items = {
      zdir("top/"),
      zfile("top/small.txt", "hello"),
      zfile("top/empty", ""),
      zfile("top/big.bin", pattern(700000)),
      zfile("top/stored.bin", pattern(300000), 0644, false),
      zfile("top/run.sh", "#!/bin/sh\n", 0755),
      zlink("top/link", "small.txt"),
  };
  struct Variant {
    const char* name;
    ZipOptions o;
  } variants[] = {
      {"plain", {}},
      {"data descriptors", {false, true, "", 6}},
      {"zip64 records", {true, false, "", 6}},
      {"zip64 with descriptors", {true, true, "", 6}},
      {"with a comment", {false, false, std::string(300, 'c'), 6}},
  };
  for (const auto& v : variants) {
    ZipFile f(makeZip(items, v.o));
    auto z = ZipArchive::open(f.path);
    ASSERT_TRUE(z.ok()) << v.name << ": " << z.error().message();
    ASSERT_EQ(z->entries().size(), items.size()) << v.name;
    auto data = readAll(*z);
    ASSERT_TRUE(data.ok()) << v.name << ": " << data.error().message();
    for (size_t i = 0; i < items.size(); i++) {
      const auto& e = z->entries()[i];
      EXPECT_EQ(e.name, items[i].name) << v.name;
      EXPECT_EQ(e.mode, items[i].mode) << v.name << " " << e.name;
      EXPECT_TRUE((*data)[i] == items[i].data) << v.name << " " << e.name;
    }
    EXPECT_TRUE(z->entries()[0].isDir());
    EXPECT_TRUE(z->entries()[6].isLink());
    EXPECT_EQ(z->entries()[3].method, 8);
    EXPECT_EQ(z->entries()[4].method, 0);
  }
}

TEST(Zip, ModesOfArchivesMadeOnMsDos) {
  ZipItem ro = zfile("top/ro.txt", "x");
  ro.mode = 0;
  ZipItem d = zdir("top/d/");
  d.mode = 0;
  ZipFile f(makeZip({ro, d}));
  auto z = ZipArchive::open(f.path);
  ASSERT_TRUE(z.ok()) << z.error().message();
  EXPECT_EQ(z->entries()[0].mode, modeFile | 0644);
  EXPECT_EQ(z->entries()[1].mode, modeDir | 0755);
  EXPECT_TRUE(z->entries()[1].isDir());
}

TEST(Zip, ManyEntriesNeedZip64EndRecord) {
  // 70 000 entries overflow the 16-bit count of the classic end record.
  std::string bytes;
  ZipWriter w([&](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); });
  const int n = 70000;
  for (int i = 0; i < n; i++) w.add(zfile("top/f" + std::to_string(i), std::to_string(i), 0644, false));
  w.finish();
  ZipFile f(bytes);
  auto z = ZipArchive::open(f.path);
  ASSERT_TRUE(z.ok()) << z.error().message();
  ASSERT_EQ(z->entries().size(), size_t(n));
  EXPECT_EQ(z->entries().back().name, "top/f69999");
  auto r = z->entries().back().open();
  ASSERT_TRUE(r.ok()) << r.error().message();
  char buf[16];
  auto got = (*r)->read(buf, sizeof buf);
  ASSERT_TRUE(got.ok()) << got.error().message();
  EXPECT_EQ(std::string(buf, *got), "69999");
}

TEST(Zip, RefusesDamagedAndForeignFiles) {
  std::string good = makeZip({zfile("top/a.txt", pattern(50000)), zfile("top/b.txt", "bee")});
  struct Case {
    const char* why;
    std::string bytes;
    const char* text;  // expected in the error of open, or else of reading
  } cases[] = {
      {"not a zip at all", "<html>rate limited</html>", "not a zip archive"},
      {"an empty file", "", "not a zip archive"},
      {"cut short in the data", good.substr(0, 3000), "cut short"},
      {"cut short in the directory", good.substr(0, good.size() - 30), "cut short"},
  };
  for (const auto& c : cases) {
    ZipFile f(c.bytes);
    auto z = ZipArchive::open(f.path);
    std::string msg;
    if (!z.ok()) msg = z.error().message();
    else if (auto d = readAll(*z); !d.ok()) msg = d.error().message();
    EXPECT_NE(msg.find(c.text), std::string::npos) << c.why << ": " << msg;
  }
}

TEST(Zip, ChecksumMismatchNamesTheEntry) {
  for (bool deflate : {true, false}) {
    ZipItem bad = zfile("top/bad.bin", pattern(20000), 0644, deflate);
    bad.badCrc = 0x12345678;
    ZipFile f(makeZip({zfile("top/ok.txt", "fine"), bad}));
    auto z = ZipArchive::open(f.path);
    ASSERT_TRUE(z.ok()) << z.error().message();
    auto d = readAll(*z);
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().message(), "top/bad.bin: the archive is damaged (checksum mismatch)");
  }
}

TEST(Zip, CorruptCompressedDataIsAnError) {
  std::string data = pattern(100000);
  std::string bytes = makeZip({zfile("top/x.bin", data)});
  // Flip bytes in the middle of the deflate stream (after the 30-byte header and the name).
  for (size_t i = 200; i < 260; i++) bytes[i] = char(~bytes[i]);
  ZipFile f(bytes);
  auto z = ZipArchive::open(f.path);
  ASSERT_TRUE(z.ok()) << z.error().message();
  auto d = readAll(*z);
  ASSERT_FALSE(d.ok()) << "damaged data read as good";
  EXPECT_EQ(d.error().message().rfind("top/x.bin: the archive is damaged", 0), 0u) << d.error().message();
}

TEST(Zip, UnreadableFileGivesTheFileSystemError) {
  TempDir t;
  auto z = ZipArchive::open(t / "missing.zip");
  ASSERT_FALSE(z.ok());
  EXPECT_NE(z.error().message().find("missing.zip"), std::string::npos) << z.error().message();
}
