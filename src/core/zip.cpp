// The zip reader: finds the end record (and the zip64 one), reads the central directory into
// entries, and reads an entry's data through zlib's raw inflate, checking size and CRC-32 at
// its end. Every size and offset comes from the file and may lie: each is compared with the
// room that remains (never added to first, since 64-bit values wrap), and an entry's header and
// data must lie before the central directory.
#include "core/zip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/fs.h"

struct ZipSource {
  File f;
  std::string path;
  uint64_t size = 0;
  uint64_t dataEnd = 0;  // where the central directory starts: entries lie before it
};

namespace {

constexpr uint32_t max32 = 0xffffffffu;
constexpr size_t chunk = 256 * 1024;

uint16_t rd16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t rd32(const unsigned char* p) { return uint32_t(rd16(p)) | uint32_t(rd16(p + 2)) << 16; }
uint64_t rd64(const unsigned char* p) { return uint64_t(rd32(p)) | uint64_t(rd32(p + 4)) << 32; }

// Reads exactly n bytes at off; a short read is the archive being cut short.
Error readFull(ZipSource& s, void* buf, size_t n, uint64_t off) {
  char* p = static_cast<char*>(buf);
  while (n > 0) {
    auto got = s.f.readAt(p, n, off);
    if (!got.ok()) return got.error();
    if (*got == 0) return Error(s.path + ": the zip archive is cut short");
    p += *got;
    n -= *got;
    off += *got;
  }
  return {};
}

Error damaged(const std::string& path, const char* what) {
  return Error(path + ": not a valid zip archive (" + what + ")");
}

// A fault of one entry: its name first, so that the user can tell which file of the tree it is.
Error badEntry(const std::string& name, const std::string& what) {
  return Error(name + ": the archive is damaged (" + what + ")");
}

constexpr const char* outside = "the entry does not fit in the archive";

int modeOf(uint16_t madeBy, uint32_t ext, const std::string& name) {
  int host = madeBy >> 8;
  int unixMode = int(ext >> 16);
  if ((host == 3 || host == 19) && unixMode != 0) {  // Unix, macOS
    if ((unixMode & modeType) == 0) unixMode |= (!name.empty() && name.back() == '/') ? modeDir : modeFile;
    return unixMode;
  }
  // MS-DOS and NTFS attributes: folder bit 0x10, read-only bit 0x01.
  if ((ext & 0x10) || (!name.empty() && name.back() == '/')) return modeDir | 0755;
  return modeFile | ((ext & 0x01) ? 0444 : 0644);
}

class EntryReader : public ZipEntry::Reader {
 public:
  EntryReader(std::shared_ptr<ZipSource> s, ZipEntry e) : s_(std::move(s)), e_(std::move(e)) {}
  ~EntryReader() override {
    if (zinit_) inflateEnd(&z_);
  }
  Error start();
  Result<size_t> read(void* buf, size_t n) override;

 private:
  Result<size_t> next(void* buf, size_t n);
  // Loads the next piece of compressed data into the input buffer.
  Error fill();
  Error finish();

  std::shared_ptr<ZipSource> s_;
  ZipEntry e_;
  std::vector<unsigned char> in_;
  size_t inPos_ = 0, inLen_ = 0;  // compressed data waiting in in_
  uint64_t filePos_ = 0;          // where the next compressed bytes start in the file
  uint64_t left_ = 0;             // compressed bytes not yet loaded
  z_stream z_{};
  bool zinit_ = false;
  bool ended_ = false;
  Error failed_;  // once reading failed, every later read gives the same error
  uint32_t crc_ = 0;
  uint64_t out_ = 0;
};

Error EntryReader::start() {
  if (e_.flags & 0x01) return Error(e_.name + ": encrypted entries are not supported");
  if (e_.method != 0 && e_.method != 8)
    return Error(strf("%s: compression method %d is not supported", e_.name.c_str(), e_.method));
  if (e_.method == 0 && e_.csize != e_.size) return badEntry(e_.name, "a stored entry's sizes differ");
  if (!s_->f.isOpen()) return Error(s_->path + ": the archive is closed");
  const uint64_t end = s_->dataEnd;
  if (e_.offset > end || end - e_.offset < 30) return badEntry(e_.name, outside);
  const uint64_t room = end - e_.offset;  // for the local header and the data
  // One read brings the local header and, for a small entry, all of its data (the local name is
  // normally the central one, and the local extra field short).
  uint64_t want = std::min<uint64_t>(room, chunk);
  if (e_.csize < chunk) want = std::min<uint64_t>(want, 30 + e_.name.size() + 64 + e_.csize);
  in_.resize(size_t(std::max<uint64_t>(want, std::min<uint64_t>(e_.csize, chunk))));
  if (Error err = readFull(*s_, in_.data(), size_t(want), e_.offset)) return err;
  if (rd32(in_.data()) != 0x04034b50) return badEntry(e_.name, "bad local header");
  const uint64_t head = 30 + uint64_t(rd16(in_.data() + 26)) + rd16(in_.data() + 28);
  if (head > room || e_.csize > room - head) return badEntry(e_.name, outside);
  // The part of the data that came with the header.
  const uint64_t have = want > head ? std::min<uint64_t>(want - head, e_.csize) : 0;
  inPos_ = have > 0 ? size_t(head) : 0;
  inLen_ = have > 0 ? size_t(head + have) : 0;
  filePos_ = e_.offset + head + have;
  left_ = e_.csize - have;
  if (e_.method == 8) {
    if (inflateInit2(&z_, -15) != Z_OK) return Error(e_.name + ": could not start decompressing");
    zinit_ = true;
  }
  return {};
}

Error EntryReader::fill() {
  size_t n = size_t(std::min<uint64_t>(left_, in_.size()));
  if (Error err = readFull(*s_, in_.data(), n, filePos_)) return err;
  inPos_ = 0;
  inLen_ = n;
  filePos_ += n;
  left_ -= n;
  return {};
}

Error EntryReader::finish() {
  ended_ = true;
  if (out_ != e_.size)
    return badEntry(e_.name,
                    strf("%llu bytes instead of %llu", (unsigned long long)out_, (unsigned long long)e_.size));
  if (crc_ != e_.crc) return badEntry(e_.name, "checksum mismatch");
  return {};
}

Result<size_t> EntryReader::read(void* buf, size_t n) {
  if (failed_) return failed_;
  auto r = next(buf, n);
  if (!r.ok()) {
    failed_ = r.error();
    ended_ = true;
  }
  return r;
}

Result<size_t> EntryReader::next(void* buf, size_t n) {
  if (ended_ || n == 0) return size_t(0);
  if (!s_->f.isOpen()) return Error(s_->path + ": the archive is closed");
  size_t k = 0;
  if (e_.method == 0) {
    if (inPos_ < inLen_) {
      k = std::min(n, inLen_ - inPos_);
      std::memcpy(buf, in_.data() + inPos_, k);
      inPos_ += k;
    } else if (left_ > 0) {
      // Large stored data goes straight into the caller's buffer.
      k = size_t(std::min<uint64_t>(n, left_));
      if (Error err = readFull(*s_, buf, k, filePos_)) return err;
      filePos_ += k;
      left_ -= k;
    }
    // The size and the checksum are checked as the last byte goes out (or at once for an empty
    // entry), never skipped.
    if (inPos_ == inLen_ && left_ == 0) ended_ = true;
  } else {
    z_.next_out = static_cast<Bytef*>(buf);
    z_.avail_out = uInt(std::min<size_t>(n, 1u << 30));
    uInt want = z_.avail_out;
    while (z_.avail_out == want) {
      if (inPos_ == inLen_ && left_ > 0)
        if (Error err = fill()) return err;
      z_.next_in = in_.data() + inPos_;
      z_.avail_in = uInt(inLen_ - inPos_);
      int r = inflate(&z_, Z_NO_FLUSH);
      inPos_ = inLen_ - z_.avail_in;
      if (r == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      if (r == Z_BUF_ERROR && inPos_ == inLen_ && left_ == 0)
        return badEntry(e_.name, "compressed data ends early");
      if (r != Z_OK && r != Z_BUF_ERROR) return badEntry(e_.name, z_.msg ? z_.msg : "bad compressed data");
    }
    k = want - z_.avail_out;
  }
  crc_ = uint32_t(crc32(crc_, static_cast<const Bytef*>(buf), uInt(k)));
  out_ += k;
  // More than the recorded size is a fault at once, before the caller takes the bytes.
  if (out_ > e_.size || ended_)
    if (Error err = finish()) return err;
  return k;
}

}  // namespace

Result<std::unique_ptr<ZipEntry::Reader>> ZipEntry::open() const {
  if (!src_) return Error(name + ": not an entry of an open archive");
  auto r = std::make_unique<EntryReader>(src_, *this);
  if (Error e = r->start()) return e;
  return std::unique_ptr<ZipEntry::Reader>(std::move(r));
}

void ZipArchive::close() {
  if (src_) (void)src_->f.close();
}

Result<ZipArchive> ZipArchive::open(const std::string& path) {
  auto f = File::open(path, File::Read);
  if (!f.ok()) return f.error();
  auto src = std::make_shared<ZipSource>();
  src->f = std::move(*f);
  src->path = path;
  auto sz = src->f.size();
  if (!sz.ok()) return sz.error();
  src->size = *sz;
  uint64_t size = src->size;

  // The end record sits in the last 22 bytes plus a comment of up to 65 535 bytes; the zip64
  // locator, when there is one, in the 20 bytes before it.
  size_t tail = size_t(std::min<uint64_t>(size, 22 + 65535 + 20));
  std::vector<unsigned char> t(tail);
  if (tail > 0)
    if (Error e = readFull(*src, t.data(), tail, size - tail)) return e;
  size_t at = std::string::npos;
  for (size_t i = tail >= 22 ? tail - 22 + 1 : 0; i-- > 0;) {
    if (rd32(&t[i]) == 0x06054b50 && i + 22 + rd16(&t[i + 20]) <= tail) {
      at = i;
      break;
    }
  }
  if (at == std::string::npos) {
    // A local header at the start without an end record: the file stops early (an interrupted
    // download); anything else is not a zip archive at all.
    unsigned char head[4] = {};
    if (size >= 4 && !readFull(*src, head, 4, 0) && rd32(head) == 0x04034b50)
      return Error(path + ": the zip archive is cut short");
    return Error(path + ": not a zip archive");
  }
  uint64_t endPos = size - tail + at;
  uint64_t count = rd16(&t[at + 10]);
  uint64_t cdSize = rd32(&t[at + 12]);
  uint64_t cdOff = rd32(&t[at + 16]);
  if (at >= 20 && rd32(&t[at - 20]) == 0x07064b50) {
    uint64_t recOff = rd64(&t[at - 20 + 8]);
    unsigned char r[56];
    uint64_t locPos = endPos - 20;  // the record ends where its locator begins, or earlier
    if (recOff > locPos || locPos - recOff < 56) return damaged(path, "bad zip64 end record");
    if (Error e = readFull(*src, r, 56, recOff)) return e;
    if (rd32(r) != 0x06064b50) return damaged(path, "bad zip64 end record");
    count = rd64(r + 32);
    cdSize = rd64(r + 40);
    cdOff = rd64(r + 48);
    endPos = recOff;
  }
  if (cdOff > endPos || cdSize > endPos - cdOff) return damaged(path, "the central directory is out of place");
  // Every central record takes at least 46 bytes: a larger count cannot be true.
  if (count > cdSize / 46) return damaged(path, "bad entry count");

  std::vector<unsigned char> cd(static_cast<size_t>(cdSize));
  if (cdSize > 0)
    if (Error e = readFull(*src, cd.data(), cd.size(), cdOff)) return e;
  ZipArchive a;
  a.entries_.reserve(size_t(count));
  size_t p = 0;
  for (uint64_t i = 0; i < count; i++) {
    if (cd.size() - p < 46 || rd32(&cd[p]) != 0x02014b50) return damaged(path, "bad central directory");
    const unsigned char* h = &cd[p];
    size_t nameLen = rd16(h + 28), extraLen = rd16(h + 30), commentLen = rd16(h + 32);
    if (cd.size() - p - 46 < nameLen + extraLen + commentLen) return damaged(path, "bad central directory");
    ZipEntry e;
    e.name.assign(reinterpret_cast<const char*>(h + 46), nameLen);
    e.flags = rd16(h + 8);
    e.method = rd16(h + 10);
    e.crc = rd32(h + 16);
    e.csize = rd32(h + 20);
    e.size = rd32(h + 24);
    e.offset = rd32(h + 42);
    e.mode = modeOf(rd16(h + 4), rd32(h + 38), e.name);
    // The zip64 extra field holds, in this order, only the values saturated above.
    const unsigned char* x = h + 46 + nameLen;
    for (size_t q = 0; q + 4 <= extraLen;) {
      uint16_t id = rd16(x + q), len = rd16(x + q + 2);
      if (q + 4 + len > extraLen) break;
      if (id == 0x0001) {
        const unsigned char* v = x + q + 4;
        size_t vl = len;
        auto take = [&](uint64_t& field) -> bool {
          if (field != max32) return true;
          if (vl < 8) return false;
          field = rd64(v);
          v += 8;
          vl -= 8;
          return true;
        };
        if (!take(e.size) || !take(e.csize) || !take(e.offset)) return badEntry(e.name, "bad zip64 field");
      }
      q += 4 + len;
    }
    // A local header (30 bytes at least) and the data must fit before the central directory;
    // the local header's own lengths are checked when the entry is opened.
    if (e.offset > cdOff || cdOff - e.offset < 30 || e.csize > cdOff - e.offset - 30)
      return badEntry(e.name, outside);
    e.src_ = src;
    a.entries_.push_back(std::move(e));
    p += 46 + nameLen + extraLen + commentLen;
  }
  src->dataEnd = cdOff;
  a.src_ = std::move(src);
  return a;
}
