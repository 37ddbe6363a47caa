// The test zip writer: local headers, data, optional descriptors, then the central directory and
// the end records (zip64 ones when asked or needed).
#include "support/zipwrite.h"

#include <zlib.h>

#include <stdexcept>

namespace {

void le16(std::string& s, uint32_t v) {
  s.push_back(char(v & 0xff));
  s.push_back(char((v >> 8) & 0xff));
}
void le32(std::string& s, uint32_t v) {
  le16(s, v & 0xffff);
  le16(s, v >> 16);
}
void le64(std::string& s, uint64_t v) {
  le32(s, uint32_t(v & 0xffffffffu));
  le32(s, uint32_t(v >> 32));
}

std::string deflateRaw(const std::string& in, int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, uLong(in.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  int r = deflate(&z, Z_FINISH);
  if (r != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

constexpr uint32_t max32 = 0xffffffffu;

}  // namespace

ZipWriter::ZipWriter(Sink out, ZipOptions o) : out_(std::move(out)), o_(std::move(o)) {}

void ZipWriter::put(const void* p, size_t n) {
  out_(p, n);
  off_ += n;
}

void ZipWriter::add(const ZipItem& it) {
  Rec r;
  r.name = it.name;
  bool isDir = (it.mode & 0170000) == 040000 || (!it.name.empty() && it.name.back() == '/');
  bool isLink = (it.mode & 0170000) == 0120000;
  r.method = (it.deflate && !isDir && !isLink) ? 8 : 0;
  r.flags = o_.descriptor ? 0x08 : 0;
  r.crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(it.data.data()), uInt(it.data.size())));
  if (it.badCrc) r.crc = it.badCrc;
  std::string body = r.method == 8 ? deflateRaw(it.data, o_.level) : it.data;
  r.csize = body.size();
  r.usize = it.data.size();
  r.offset = off_;
  if (it.mode == 0) {
    r.madeBy = 20;  // MS-DOS
    r.attrs = isDir ? 0x10 : 0;
  } else {
    r.madeBy = (3 << 8) | 20;  // Unix
    r.attrs = uint32_t(it.mode) << 16 | (isDir ? 0x10 : 0);
  }
  bool z64 = o_.zip64 || r.csize >= max32 || r.usize >= max32;

  std::string h;
  le32(h, 0x04034b50);
  le16(h, z64 ? 45 : 20);
  le16(h, r.flags);
  le16(h, r.method);
  le16(h, 0);       // time
  le16(h, 0x5021);  // date: 2020-01-01
  std::string extra;
  if (z64) {
    le16(extra, 0x0001);
    le16(extra, 16);
    le64(extra, o_.descriptor ? 0 : r.usize);
    le64(extra, o_.descriptor ? 0 : r.csize);
  }
  if (o_.descriptor) {
    le32(h, 0);
    le32(h, z64 ? max32 : 0);
    le32(h, z64 ? max32 : 0);
  } else {
    le32(h, r.crc);
    le32(h, z64 ? max32 : uint32_t(r.csize));
    le32(h, z64 ? max32 : uint32_t(r.usize));
  }
  le16(h, uint16_t(r.name.size()));
  le16(h, uint16_t(extra.size()));
  h += r.name;
  h += extra;
  put(h);
  r.dataStart = off_;
  r.lie = it.lie;
  put(body);
  if (o_.descriptor) {
    std::string d;
    le32(d, 0x08074b50);
    le32(d, r.crc);
    if (z64) {
      le64(d, r.csize);
      le64(d, r.usize);
    } else {
      le32(d, uint32_t(r.csize));
      le32(d, uint32_t(r.usize));
    }
    put(d);
  }
  recs_.push_back(std::move(r));
}

void ZipWriter::finish() {
  uint64_t cdStart = off_;
  for (const Rec& rec : recs_) {
    Rec r = rec;
    if (r.lie) {
      ZipCentral c{r.usize, r.csize, r.offset, r.dataStart, r.crc};
      r.lie(c);
      r.usize = c.size;
      r.csize = c.csize;
      r.offset = c.offset;
      r.crc = c.crc;
    }
    bool z64 = o_.zip64 || r.lie || r.csize >= max32 || r.usize >= max32 || r.offset >= max32;
    std::string extra;
    if (z64) {
      le16(extra, 0x0001);
      le16(extra, 24);
      le64(extra, r.usize);
      le64(extra, r.csize);
      le64(extra, r.offset);
    }
    std::string h;
    le32(h, 0x02014b50);
    le16(h, r.madeBy);
    le16(h, z64 ? 45 : 20);
    le16(h, r.flags);
    le16(h, r.method);
    le16(h, 0);
    le16(h, 0x5021);
    le32(h, r.crc);
    le32(h, z64 ? max32 : uint32_t(r.csize));
    le32(h, z64 ? max32 : uint32_t(r.usize));
    le16(h, uint16_t(r.name.size()));
    le16(h, uint16_t(extra.size()));
    le16(h, 0);  // comment
    le16(h, 0);  // disk
    le16(h, 0);  // internal attributes
    le32(h, r.attrs);
    le32(h, z64 ? max32 : uint32_t(r.offset));
    h += r.name;
    h += extra;
    put(h);
  }
  ZipEnd end{recs_.size(), off_ - cdStart, cdStart, off_};
  if (o_.lie) o_.lie(end);
  uint64_t n = end.count, cdSize = end.cdSize;
  cdStart = end.cdOffset;
  bool z64 = o_.zip64 || o_.lie || n >= 0xffff || cdSize >= max32 || cdStart >= max32;
  std::string e;
  if (z64) {
    le32(e, 0x06064b50);
    le64(e, 44);
    le16(e, (3 << 8) | 45);
    le16(e, 45);
    le32(e, 0);
    le32(e, 0);
    le64(e, n);
    le64(e, n);
    le64(e, cdSize);
    le64(e, cdStart);
    le32(e, 0x07064b50);
    le32(e, 0);
    le64(e, end.recOffset);
    le32(e, 1);
  }
  le32(e, 0x06054b50);
  le16(e, 0);
  le16(e, 0);
  le16(e, z64 ? 0xffff : uint32_t(n));
  le16(e, z64 ? 0xffff : uint32_t(n));
  le32(e, z64 ? max32 : uint32_t(cdSize));
  le32(e, z64 ? max32 : uint32_t(cdStart));
  le16(e, uint16_t(o_.comment.size()));
  e += o_.comment;
  put(e);
}

std::string makeZip(const std::vector<ZipItem>& items, const ZipOptions& o) {
  std::string out;
  ZipWriter w([&](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }, o);
  for (const auto& it : items) w.add(it);
  w.finish();
  return out;
}
