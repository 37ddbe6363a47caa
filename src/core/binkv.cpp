// Binary KeyValues read into a tree that keeps every value's bytes, and written back from it.
#include "core/binkv.h"

#include "core/lower.h"

namespace {

// The size of a fixed-size value; 0 for the types whose values are not.
size_t fixedSize(uint8_t t) {
  switch (t) {
    case BinKv::int32:
    case BinKv::float32:
    case BinKv::pointer:
    case BinKv::color:
      return 4;
    case BinKv::uint64:
    case BinKv::int64:
      return 8;
    default:
      return 0;
  }
}

class Reader {
 public:
  explicit Reader(std::string_view b) : b_(b) {}

  Error list(std::vector<BinKv>& out, size_t depth) {
    for (;;) {
      if (at_ >= b_.size()) return fail(at_, "the file ends before its list of fields does");
      const size_t start = at_;
      const uint8_t t = uint8_t(b_[at_++]);
      if (t == BinKv::end) return {};
      if (t != BinKv::map && t != BinKv::string && fixedSize(t) == 0)
        return fail(start, strf("a field of unknown type 0x%02x", unsigned(t)));
      if (++count_ > binKvMaxFields) return fail(start, strf("more than %zu fields", binKvMaxFields));
      BinKv f;
      f.type = t;
      if (Error e = cstr(f.key)) return e;
      if (t == BinKv::map) {
        if (depth + 1 >= binKvMaxDepth) return fail(start, strf("maps nested deeper than %zu levels", binKvMaxDepth));
        if (Error e = list(f.fields, depth + 1)) return e;
      } else if (t == BinKv::string) {
        if (Error e = cstr(f.value)) return e;
      } else {
        size_t n = fixedSize(t);
        if (b_.size() - at_ < n) return fail(at_, "the file ends inside a number");
        f.value = std::string(b_.substr(at_, n));
        at_ += n;
      }
      out.push_back(std::move(f));
    }
  }

  size_t at() const { return at_; }
  static Error fail(size_t pos, const std::string& what) { return Error(strf("damaged at byte %zu: %s", pos, what.c_str())); }

 private:
  Error cstr(std::string& out) {
    size_t nul = b_.find('\0', at_);
    if (nul == std::string_view::npos) return fail(at_, "the file ends inside a text");
    out = std::string(b_.substr(at_, nul - at_));
    at_ = nul + 1;
    return {};
  }

  std::string_view b_;
  size_t at_ = 0;
  size_t count_ = 0;
};

// s up to its first NUL, which would end it early in the file and shift every field after it.
std::string_view beforeNul(const std::string& s) { return std::string_view(s).substr(0, s.find('\0')); }

void encode(const std::vector<BinKv>& fields, std::string& out) {
  for (const BinKv& f : fields) {
    out.push_back(char(f.type));
    out += beforeNul(f.key);
    out.push_back('\0');
    if (f.type == BinKv::map) {
      encode(f.fields, out);
    } else if (f.type == BinKv::string) {
      out += beforeNul(f.value);
      out.push_back('\0');
    } else {
      out += f.value;
    }
  }
  out.push_back(char(BinKv::end));
}

}  // namespace

BinKv BinKv::text(std::string key, std::string value) {
  BinKv f;
  f.type = string;
  f.key = std::move(key);
  f.value = std::move(value);
  return f;
}

BinKv BinKv::number(std::string key, int32_t v) {
  BinKv f;
  f.type = int32;
  f.key = std::move(key);
  uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; i++) f.value.push_back(char(uint8_t(u >> (8 * i))));
  return f;
}

BinKv BinKv::table(std::string key, std::vector<BinKv> fields) {
  BinKv f;
  f.type = map;
  f.key = std::move(key);
  f.fields = std::move(fields);
  return f;
}

BinKv* BinKv::find(std::string_view k) {
  for (BinKv& f : fields)
    if (sameAsciiCase(f.key, k)) return &f;
  return nullptr;
}

const BinKv* BinKv::find(std::string_view k) const { return const_cast<BinKv*>(this)->find(k); }

std::optional<int32_t> BinKv::int32Value() const {
  if (type != int32 || value.size() != 4) return std::nullopt;
  uint32_t u = 0;
  for (int i = 0; i < 4; i++) u |= uint32_t(uint8_t(value[size_t(i)])) << (8 * i);
  return int32_t(u);
}

Result<std::vector<BinKv>> parseBinKv(std::string_view bytes) {
  std::vector<BinKv> top;
  Reader r(bytes);
  if (Error e = r.list(top, 0)) return e;
  if (r.at() != bytes.size()) return Reader::fail(r.at(), strf("%zu more bytes after the end of the file's list", bytes.size() - r.at()));
  return top;
}

std::string encodeBinKv(const std::vector<BinKv>& fields) {
  std::string out;
  encode(fields, out);
  return out;
}
