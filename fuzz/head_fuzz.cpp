// Fuzz target for the reading of an answer's header block (HttpHead) and of a Content-Length
// and a Content-Range value: any bytes as the block, and as each value.
//
// Besides not crashing: the block read whole gives what its lines give one by one; a usable block
// announces no length or one of 0 or more, and its length is the value of a Content-Length line
// unless a Transfer-Encoding line came; an unusable one says why in a short text; the status
// has at most three digits; a length written out in decimal reads back as itself; a Content-Range
// read is one of its two forms with its numbers in order, and reads back from its own text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/http_head.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);

  HttpHead whole;
  whole.block(in);
  HttpHead parts;
  for (std::string_view t = in; !t.empty();) {
    size_t nl = t.find('\n');
    std::string_view l = t.substr(0, nl);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    parts.line(l);
    if (nl == std::string_view::npos) break;
    t.remove_prefix(nl + 1);
  }
  if (whole.status != parts.status || whole.reason != parts.reason || whole.location != parts.location ||
      whole.length != parts.length || whole.bad != parts.bad || whole.done != parts.done)
    std::abort();

  if (whole.status < 0 || whole.status > 999) std::abort();
  if (whole.length < -1) std::abort();
  if (whole.bad.size() > 200) std::abort();
  if (whole.length >= 0 && in.find(std::to_string(whole.length)) == std::string_view::npos) std::abort();

  int64_t v = contentLength(in);
  if (v < -2) std::abort();
  if (v >= 0 && contentLength(std::to_string(v)) != v) std::abort();

  for (std::string_view v : {in, std::string_view(whole.contentRange)}) {
    auto r = contentRange(v);
    if (!r) continue;
    if (r->unserved()) {
      if (r->complete < 0 || r->last != -1) std::abort();
      if (!contentRange("bytes */" + std::to_string(r->complete))) std::abort();
    } else {
      if (r->first < 0 || r->last < r->first || (r->complete >= 0 && r->last >= r->complete)) std::abort();
      std::string back = "bytes " + std::to_string(r->first) + "-" + std::to_string(r->last) + "/" +
                         (r->complete < 0 ? "*" : std::to_string(r->complete));
      auto again = contentRange(back);
      if (!again || again->first != r->first || again->last != r->last || again->complete != r->complete) std::abort();
    }
  }

  if (size >= 8) {
    int64_t n;
    std::memcpy(&n, data, 8);
    if (n < 0) n = -(n + 1);
    if (contentLength(std::to_string(n)) != n) std::abort();
    if (contentLength(" " + std::to_string(n) + ", " + std::to_string(n) + "\t") != n) std::abort();
  }
  return 0;
}
