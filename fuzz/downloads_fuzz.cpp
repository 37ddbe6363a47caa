// Fuzz target for what the downloads folder reads back and names: file names taken apart
// (parseDownloadName), validator files (parseValidator), and the keys that repositories and
// references become (nameKey, downloadStem). Input: any bytes, read as each of them.
//
// Besides not crashing: a name read back has keys of the safe set alone, so no path separator,
// drive colon or control character; every key made from any text is one that reads back, at most
// 100 characters; a validator file read back is exactly what formatValidator writes for it, and
// its value can be sent (printable, no line end); a validator made from any fields reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/downloads.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool safeKey(const std::string& k) {
  for (char c : k)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
          c == '-' || c == '%' || c == '~'))
      return false;
  return !k.empty() && k.size() <= 100;
}

bool sendable(const std::string& v) {
  for (char c : v)
    if (c < 0x20 || c > 0x7e) return false;
  return !v.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);

  if (auto n = parseDownloadName(in)) check(safeKey(n->repoKey) && safeKey(n->refKey));

  for (bool lower : {true, false}) {
    std::string k = nameKey(in, lower);
    check(safeKey(k));
  }
  std::string stem = downloadStem(in, in);
  for (const char* end : {".zip", ".part", ".part.validator"}) {
    auto n = parseDownloadName(stem + end);
    check(n.has_value());
    check(n->repoKey + "@" + n->refKey == stem);
  }

  if (auto v = parseValidator(in)) {
    check(formatValidator(*v) == in);
    check(sendable(v->value()));
  }

  // The input as the fields of an answer: ETag, a line feed, Last-Modified.
  size_t nl = in.find('\n');
  std::string etag = in.substr(0, nl), modified = nl == std::string::npos ? "" : in.substr(nl + 1);
  if (auto v = validatorOf(etag, modified, int64_t(size))) {
    check(sendable(v->value()));
    auto back = parseValidator(formatValidator(*v));
    check(back && back->value() == v->value() && back->length == int64_t(size));
  }
  return 0;
}
