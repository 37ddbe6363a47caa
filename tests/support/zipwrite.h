// A small zip writer for test fixtures and benchmarks: stored and deflated entries, folders,
// symbolic links, Unix modes or MS-DOS attributes, data descriptors and zip64 records, and
// hostile archives whose directory lies about sizes, offsets and counts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the central directory records of one entry. A hostile archive edits these before they
// are written; the edited values always go into a zip64 field, so any 64-bit value can be told.
struct ZipCentral {
  uint64_t size;       // uncompressed
  uint64_t csize;      // compressed
  uint64_t offset;     // of the local header
  uint64_t dataStart;  // where the entry's data begins (not recorded; for computing lies)
  uint32_t crc;
};

// What the end records tell about the central directory; edited values go into zip64 records.
struct ZipEnd {
  uint64_t count;
  uint64_t cdSize;
  uint64_t cdOffset;
  uint64_t recOffset;  // of the zip64 end record, as the zip64 locator gives it
};

struct ZipItem {
  std::string name;
  std::string data;     // the file's bytes; a link's target
  int mode = 0100644;   // Unix mode with its type bits; 0: written as made on MS-DOS (no Unix bits)
  bool deflate = true;  // else stored
  uint32_t badCrc = 0;  // when not 0, recorded instead of the real CRC-32 (a damaged archive)
  std::function<void(ZipCentral&)> lie = {};  // edits the central directory's record
};

inline ZipItem zfile(std::string name, std::string data, int perm = 0644, bool deflate = true) {
  return ZipItem{std::move(name), std::move(data), 0100000 | perm, deflate, 0};
}
inline ZipItem zdir(std::string name) { return ZipItem{std::move(name), "", 040755, false}; }
inline ZipItem zlink(std::string name, std::string target) {
  return ZipItem{std::move(name), std::move(target), 0120777, false, 0};
}

struct ZipOptions {
  bool zip64 = false;       // zip64 extra fields and end records even where not needed
  bool descriptor = false;  // sizes and CRC in a data descriptor after each entry's data
  std::string comment;      // the archive comment
  int level = 6;            // deflate level
  std::function<void(ZipEnd&)> lie = {};  // edits the end records
};

// Writes an archive piece by piece to a sink, so that large archives need not sit in memory.
class ZipWriter {
 public:
  using Sink = std::function<void(const void*, size_t)>;
  ZipWriter(Sink out, ZipOptions o = {});
  void add(const ZipItem& it);
  // Writes the central directory and the end records.
  void finish();
  uint64_t written() const { return off_; }

 private:
  struct Rec {
    std::string name;
    uint32_t crc;
    uint64_t csize, usize, offset, dataStart;
    uint16_t method, flags;
    uint16_t madeBy;
    uint32_t attrs;
    std::function<void(ZipCentral&)> lie;
  };
  void put(const void* p, size_t n);
  void put(const std::string& s) { put(s.data(), s.size()); }

  Sink out_;
  ZipOptions o_;
  uint64_t off_ = 0;
  std::vector<Rec> recs_;
};

// The whole archive in memory.
std::string makeZip(const std::vector<ZipItem>& items, const ZipOptions& o = {});
