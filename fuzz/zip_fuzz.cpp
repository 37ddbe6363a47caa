// Fuzzing the zip reader and the unpacking: the input is an archive file; it is opened, its
// entries listed and read to the end, then unpacked into a fresh temporary folder that is removed
// afterwards. Besides the sanitizers' findings, a reader that hands out more bytes than an entry
// records, or ends an entry early without an error, is a crash. A mutator of our own tells lies
// in the archive's size, offset, count and length fields (values near 2^64 and 2^32, values that
// carry a position in the file round past 2^64 to an earlier one, a zip64 size pair set to one
// value): byte-level mutation alone almost never makes a stored entry's two 64-bit sizes agree on
// such a value, and with it the fuzzer finds the old wrap of the range test in seconds.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/fetch.h"
#include "core/zip.h"
#include "platform/dirs.h"
#include "platform/fs.h"

namespace {

// Work and disk bounds for one input: an entry is read to its end or to maxRead bytes, whatever
// size it records (huge recorded sizes are what the reader must survive); the archive is unpacked
// only when its files can yield at most maxUnpacked bytes in all. Deflate expands at most about
// 1032 to 1, and the reader never gives out more than an entry records, so an entry yields at
// most the smaller of its recorded size and 1100 times the archive's size.
constexpr uint64_t maxRead = 4u << 20;
constexpr uint64_t maxUnpacked = 16u << 20;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "zip_fuzz: %s\n", what.c_str());
  std::abort();
}

void readEntry(const ZipEntry& e) {
  auto r = e.open();
  if (!r.ok()) return;
  static char buf[64 * 1024];
  uint64_t total = 0;
  while (total < maxRead) {
    auto n = (*r)->read(buf, sizeof buf);
    if (!n.ok()) {
      // A failed reader stays failed.
      if ((*r)->read(buf, sizeof buf).ok()) fail(e.name + ": read on after an error succeeded");
      return;
    }
    if (*n == 0) {
      if (total != e.size) fail(e.name + ": ended early without an error");
      return;
    }
    total += *n;
    if (total > e.size) fail(e.name + ": more bytes than the recorded size");
  }
}

// One field of the archive's structures that the mutator may rewrite.
struct Field {
  size_t at;
  int width;        // bytes: 2, 4 or 8
  size_t pair = 0;  // when not 0: a second 8-byte field that may be given the same value
};

uint64_t get(const uint8_t* d, size_t at, int width) {
  uint64_t v = 0;
  for (int i = width; i-- > 0;) v = v << 8 | d[at + i];
  return v;
}

void set(uint8_t* d, size_t at, int width, uint64_t v) {
  for (int i = 0; i < width; i++, v >>= 8) d[at + i] = uint8_t(v);
}

uint32_t sig(const uint8_t* d, size_t at) { return uint32_t(get(d, at, 4)); }

// The size, offset, count and length fields of every record found in the input.
std::vector<Field> fields(const uint8_t* d, size_t size) {
  std::vector<Field> f;
  for (size_t p = 0; p + 4 <= size; p++) {
    if (d[p] != 'P' || d[p + 1] != 'K') continue;
    uint32_t s = sig(d, p);
    if (s == 0x04034b50 && p + 30 <= size) {  // local header
      for (size_t o : {18, 22}) f.push_back({p + o, 4});
      for (size_t o : {26, 28}) f.push_back({p + o, 2});
    } else if (s == 0x08074b50 && p + 24 <= size) {  // data descriptor (either width)
      f.push_back({p + 8, 4});
      f.push_back({p + 8, 8, p + 16});
    } else if (s == 0x02014b50 && p + 46 <= size) {  // central header
      for (size_t o : {20, 24, 42}) f.push_back({p + o, 4});
      for (size_t o : {28, 30, 32}) f.push_back({p + o, 2});
      size_t x = p + 46 + get(d, p + 28, 2), end = x + get(d, p + 30, 2);
      while (x + 4 <= end && end <= size) {  // extra fields: the zip64 one's values
        size_t len = get(d, x + 2, 2);
        if (x + 4 + len > end) break;
        if (get(d, x, 2) == 1)
          for (size_t v = x + 4; v + 8 <= x + 4 + len; v += 8)
            f.push_back({v, 8, v + 16 <= x + 4 + len ? v + 8 : 0});
        x += 4 + len;
      }
    } else if (s == 0x06064b50 && p + 56 <= size) {  // zip64 end record
      for (size_t o : {24, 32, 40, 48}) f.push_back({p + o, 8});
    } else if (s == 0x07064b50 && p + 20 <= size) {  // zip64 locator
      f.push_back({p + 8, 8});
    } else if (s == 0x06054b50 && p + 22 <= size) {  // end record
      for (size_t o : {8, 10, 20}) f.push_back({p + o, 2});
      for (size_t o : {12, 16}) f.push_back({p + o, 4});
    }
  }
  return f;
}

uint64_t lie(uint64_t old, size_t size, std::minstd_rand& rnd) {
  uint64_t small = rnd() % 64;
  switch (rnd() % 7) {
    case 0: return ~uint64_t(0) - small;                 // near the top
    case 1: return 0 - uint64_t(rnd() % (size + 1));    // added to a position, wraps below it
    case 2: return 0 - old;
    case 3: return old + small - 32;
    case 4: return uint64_t(size) + small - 32;
    case 5: return uint64_t(0xffffffff) + small - 32;
    default: return uint64_t(1) << (rnd() % 64);
  }
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  std::minstd_rand rnd(seed);
  if (rnd() % 3 != 0) return LLVMFuzzerMutate(data, size, maxSize);
  std::vector<Field> f = fields(data, size);
  if (f.empty()) return LLVMFuzzerMutate(data, size, maxSize);
  const Field& pick = f[rnd() % f.size()];
  uint64_t v = lie(get(data, pick.at, pick.width), size, rnd);
  set(data, pick.at, pick.width, v);
  if (pick.pair && rnd() % 2) set(data, pick.pair, 8, v);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string pattern = tempDir() + "/recomp-zipfuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) fail("no temporary folder");
  const std::string dir = pattern;
  const std::string archive = dir + "/in.zip";
  if (Error e = writeFile(archive, std::string(reinterpret_cast<const char*>(data), size))) fail(e.message());

  uint64_t unpacked = 0;
  {
    auto z = ZipArchive::open(archive);
    if (z.ok()) {
      for (const ZipEntry& e : z->entries()) {
        if (!e.isDir() && !e.isLink()) unpacked += std::min<uint64_t>(e.size, 1100 * uint64_t(size) + 64);
        readEntry(e);
      }
      z->close();
    }
  }
  if (unpacked <= maxUnpacked) (void)unzip(archive, dir + "/out");

  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
