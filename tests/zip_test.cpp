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

namespace {

// The message of the first failure when the archive is opened and every entry read; "" when all
// of it reads. An entry that yields more than its true size plus a little is a failure too (its
// bytes come from outside the entry), so a wrapped size cannot fill the memory.
std::string firstFailure(const std::string& path, size_t most) {
  auto z = ZipArchive::open(path);
  if (!z.ok()) return z.error().message();
  for (const auto& e : z->entries()) {
    auto r = e.open();
    if (!r.ok()) return r.error().message();
    size_t total = 0;
    char buf[1000];
    for (;;) {
      auto n = (*r)->read(buf, sizeof buf);
      if (!n.ok()) return n.error().message();
      if (*n == 0) break;
      total += *n;
      if (total > most) return e.name + ": read " + std::to_string(total) + " bytes and more";
    }
  }
  return "";
}

}  // namespace

TEST(Zip, LyingSizesAndOffsetsAreTheEntrysError) {
  // The middle entry's central record lies; the entries around it are sound. Sizes near 2^64
  // wrap any "start + size > total" test, so every one must be refused before a byte is read.
  // The first entry is large enough that sums of the sizes with a header's length wrap too.
  const uint64_t top = ~uint64_t(0);
  struct Case {
    const char* why;
    bool deflate;
    std::function<void(ZipCentral&)> lie;
    bool last = false;  // the lying entry is the last one, just before the central directory
  } cases[] = {
      {"stored sizes that wrap to the data's start", false,
       [](ZipCentral& c) { c.size = c.csize = 0 - c.dataStart; }},
      {"deflated sizes that wrap to the data's start", true,
       [](ZipCentral& c) { c.size = c.csize = 0 - c.dataStart; }},
      {"stored sizes that wrap to the entry's header", false,
       [](ZipCentral& c) { c.size = c.csize = 0 - (c.dataStart - c.offset); }},
      {"stored sizes that wrap a little", false, [](ZipCentral& c) { c.size = c.csize = 0 - uint64_t(10); }},
      {"stored sizes of 2^64-1", false, [=](ZipCentral& c) { c.size = c.csize = top; }},
      {"deflated sizes of 2^64-1", true, [=](ZipCentral& c) { c.size = c.csize = top; }},
      {"a compressed size of 2^64-1", true, [=](ZipCentral& c) { c.csize = top; }},
      {"an uncompressed size of 2^64-1", true, [=](ZipCentral& c) { c.size = top; }},
      {"a compressed size past the file's end", true, [](ZipCentral& c) { c.csize = uint64_t(1) << 40; }},
      {"deflated data running into the central directory", true, [](ZipCentral& c) { c.csize += 10; }, true},
      {"stored data running into the central directory", false, [](ZipCentral& c) { c.size = c.csize += 10; }, true},
      {"stored sizes that differ", false, [](ZipCentral& c) { c.size += 1; }},
      {"a stream longer than its size", true, [](ZipCentral& c) { c.size -= 1; }},
      {"a stream shorter than its size", true, [](ZipCentral& c) { c.size += 1; }},
      {"a stored entry shorter than it says", false, [](ZipCentral& c) { c.size = c.csize -= 1; }},
      {"an offset of 2^64-1", true, [=](ZipCentral& c) { c.offset = top; }},
      {"an offset that wraps onto the first entry", true, [=](ZipCentral& c) { c.offset = top - 9; }},
      {"an offset past the file's end", true, [](ZipCentral& c) { c.offset = uint64_t(1) << 40; }},
      {"an offset inside the entry", true, [](ZipCentral& c) { c.offset += 1; }},
  };
  std::string data = pattern(5000);
  for (const auto& c : cases) {
    ZipItem bad = zfile("top/b.bin", data, 0644, c.deflate);
    bad.lie = c.lie;
    std::vector<ZipItem> items = {zfile("top/a.txt", std::string(1000, 'a'), 0644, false), bad};
    if (!c.last) items.push_back(zfile("top/c.txt", "after"));
    ZipFile f(makeZip(items));
    std::string msg = firstFailure(f.path, data.size() + 16);
    EXPECT_EQ(msg.rfind("top/b.bin: the archive is damaged (", 0), 0u) << c.why << ": " << msg;
  }
}

TEST(Zip, LocalHeaderLengthsPastTheDataAreTheEntrysError) {
  // The local header's own name and extra lengths (which may differ from the central ones) must
  // not carry the data's start past the archive either.
  for (size_t field : {26, 28}) {
    for (bool deflate : {true, false}) {
      uint64_t at = 0;
      ZipItem bad = zfile("top/b.bin", pattern(3000), 0644, deflate);
      bad.lie = [&](ZipCentral& c) { at = c.offset; };
      std::string bytes = makeZip({zfile("top/a.txt", "hello"), bad});
      bytes[at + field] = char(0xff);
      bytes[at + field + 1] = char(0xff);
      ZipFile f(bytes);
      std::string msg = firstFailure(f.path, 3016);
      EXPECT_EQ(msg.rfind("top/b.bin: the archive is damaged (", 0), 0u)
          << "length at " << field << (deflate ? " deflated: " : " stored: ") << msg;
    }
  }
}

TEST(Zip, LyingEndRecordsAreRefused) {
  const uint64_t top = ~uint64_t(0);
  struct Case {
    const char* why;
    std::function<void(ZipEnd&)> lie;
  } cases[] = {
      {"a count of 2^64-1", [=](ZipEnd& e) { e.count = top; }},
      {"one entry more than the directory holds", [](ZipEnd& e) { e.count += 1; }},
      {"more entries than could fit", [](ZipEnd& e) { e.count = e.cdSize / 46 + 1; }},
      {"a directory offset of 2^64-1", [=](ZipEnd& e) { e.cdOffset = top; }},
      {"a directory size of 2^64-1", [=](ZipEnd& e) { e.cdSize = top; }},
      {"a directory that wraps to its start", [](ZipEnd& e) { e.cdSize = 0 - e.cdOffset; }},
      {"a directory past the end records", [](ZipEnd& e) { e.cdSize += 60; }},
      {"a directory offset past the file's end", [](ZipEnd& e) { e.cdOffset = uint64_t(1) << 40; }},
      {"a zip64 record at 2^64-1", [=](ZipEnd& e) { e.recOffset = top; }},
      {"a zip64 record that wraps to the file's start", [=](ZipEnd& e) { e.recOffset = top - 40; }},
      {"a zip64 record past the file's end", [](ZipEnd& e) { e.recOffset = uint64_t(1) << 40; }},
      {"a zip64 record overlapping its locator", [](ZipEnd& e) { e.recOffset += 1; }},
  };
  for (const auto& c : cases) {
    ZipOptions o;
    o.lie = c.lie;
    ZipFile f(makeZip({zfile("top/a.txt", "hello"), zfile("top/b.txt", pattern(2000))}, o));
    std::string msg = firstFailure(f.path, 2016);
    EXPECT_EQ(msg.rfind(f.path + ": not a valid zip archive (", 0), 0u) << c.why << ": " << msg;
  }
}

TEST(Zip, AFailedEntryStaysFailed) {
  // A caller that reads on after an error must not be told that the entry ended well.
  ZipItem bad = zfile("top/bad.bin", pattern(20000), 0644, false);
  bad.badCrc = 1;
  ZipFile f(makeZip({bad}));
  auto z = ZipArchive::open(f.path);
  ASSERT_TRUE(z.ok()) << z.error().message();
  auto r = z->entries()[0].open();
  ASSERT_TRUE(r.ok()) << r.error().message();
  char buf[4096];
  Result<size_t> n = size_t(0);
  do n = (*r)->read(buf, sizeof buf);
  while (n.ok() && *n > 0);
  ASSERT_FALSE(n.ok()) << "a wrong checksum read as good";
  auto again = (*r)->read(buf, sizeof buf);
  ASSERT_FALSE(again.ok()) << "read on after the error gave " << *again << " bytes";
  EXPECT_EQ(again.error().message(), n.error().message());
}
