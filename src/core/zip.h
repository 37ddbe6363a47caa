// Our zip reader: the central directory of an archive file, read over zlib. Stored and deflated
// entries, zip64 archives (more than 65 535 entries or 4 GiB), data descriptors, Unix modes from
// the external attributes; every entry's CRC-32 and size are checked as it is read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"

class ZipArchive;
struct ZipSource;

// File-mode bits as the entries record them (Unix values, also on Windows).
inline constexpr int modeType = 0170000;
inline constexpr int modeDir = 0040000;
inline constexpr int modeLink = 0120000;
inline constexpr int modeFile = 0100000;

class ZipEntry {
 public:
  std::string name;       // as stored, '/'-separated
  int mode = 0;           // type and permission bits (modeDir, modeLink, modeFile | 0644 …)
  uint64_t size = 0;      // uncompressed
  uint64_t csize = 0;     // compressed
  uint32_t crc = 0;
  uint16_t method = 0;    // 0 stored, 8 deflated
  uint16_t flags = 0;
  uint64_t offset = 0;    // of the local header

  bool isDir() const { return (mode & modeType) == modeDir || (!name.empty() && name.back() == '/'); }
  bool isLink() const { return (mode & modeType) == modeLink; }

  class Reader;
  // Opens the entry for reading its decompressed bytes. The archive must outlive the reader.
  Result<std::unique_ptr<Reader>> open() const;

 private:
  friend class ZipArchive;
  std::shared_ptr<ZipSource> src_;
};

// The decompressed bytes of one entry. At the end the CRC-32 and the size are compared with the
// central directory's, stored entries included; a mismatch, or more bytes than the recorded size,
// is an error that names the entry. After an error every later read gives the same error.
class ZipEntry::Reader {
 public:
  virtual ~Reader() = default;
  // Up to n bytes; 0 at the end of the entry.
  virtual Result<size_t> read(void* buf, size_t n) = 0;
};

class ZipArchive {
 public:
  // Opens the archive at path and reads its central directory. A file that is not a zip archive,
  // or one cut short, is reported as such; so is an end record whose directory does not fit in
  // the file, and an entry whose header and data would not lie before the central directory
  // (that error names the entry).
  static Result<ZipArchive> open(const std::string& path);
  // The entries in central-directory order.
  const std::vector<ZipEntry>& entries() const { return entries_; }
  // Closes the file; entries can no longer be opened.
  void close();

 private:
  std::shared_ptr<ZipSource> src_;
  std::vector<ZipEntry> entries_;
};
