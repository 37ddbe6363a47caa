// Reading an answer's header block: status line, Location, Content-Length, Transfer-Encoding, the
// hints of when to try again and the fields of a resumed download; and a Content-Range value.
#include "platform/http_head.h"

#include <cstdlib>
#include <limits>

namespace {

bool ows(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && ows(s.front())) s.remove_prefix(1);
  while (!s.empty() && ows(s.back())) s.remove_suffix(1);
  return s;
}

bool named(std::string_view name, std::string_view want) {
  if (name.size() != want.size()) return false;
  for (size_t i = 0; i < name.size(); i++) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != want[i]) return false;
  }
  return true;
}

// A field's value as it may appear in an error text: printable ASCII only, and short (the server
// chooses it).
std::string shown(std::string_view v) {
  constexpr size_t most = 40;
  std::string s;
  for (char c : v.substr(0, most)) s += (c >= 0x20 && c < 0x7f) ? c : '?';
  if (v.size() > most) s += "...";
  return s;
}

// One decimal number: -1 when not one, -2 when too large.
int64_t number(std::string_view v) {
  v = trim(v);
  if (v.empty()) return -1;
  int64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return -1;
    int d = c - '0';
    if (n > (std::numeric_limits<int64_t>::max() - d) / 10) return -2;
    n = n * 10 + d;
  }
  return n;
}

}  // namespace

int64_t contentLength(std::string_view v) {
  int64_t first = -1;
  bool any = false;
  for (;;) {
    size_t comma = v.find(',');
    int64_t n = number(v.substr(0, comma));
    if (n < 0) return n;
    if (any && n != first) return -1;
    first = n;
    any = true;
    if (comma == std::string_view::npos) return first;
    v.remove_prefix(comma + 1);
  }
}

void HttpHead::line(std::string_view l) {
  if (l.substr(0, 5) == "HTTP/") {
    // A new status line: whatever came before belonged to an interim answer.
    *this = HttpHead();
    size_t sp = l.find(' ');
    if (sp == std::string_view::npos) return;
    std::string_view rest = l.substr(sp + 1);
    size_t i = 0;
    while (i < rest.size() && i < 3 && rest[i] >= '0' && rest[i] <= '9') status = status * 10 + (rest[i++] - '0');
    if (i < rest.size() && rest[i] == ' ') reason = std::string(rest.substr(i + 1));
    return;
  }
  if (done) return;
  if (l.empty()) {
    done = true;
    return;
  }
  if (ows(l.front())) return;  // a folded continuation line: none of the fields read here
  size_t colon = l.find(':');
  if (colon == std::string_view::npos) return;
  std::string_view name = l.substr(0, colon), value = trim(l.substr(colon + 1));
  if (named(name, "location")) {
    location = std::string(value);
  } else if (named(name, "retry-after")) {
    retryAfter = std::string(value);
  } else if (named(name, "x-ratelimit-reset")) {
    rateReset = std::string(value);
  } else if (named(name, "date")) {
    date = std::string(value);
  } else if (named(name, "etag")) {
    etag = std::string(value);
  } else if (named(name, "last-modified")) {
    lastModified = std::string(value);
  } else if (named(name, "content-range")) {
    contentRange = std::string(value);
  } else if (named(name, "transfer-encoding")) {
    // The body is delimited by its coding (chunked) or by the end of the connection, never by
    // Content-Length.
    coded_ = true;
    length = -1;
  } else if (named(name, "content-length")) {
    if (!bad.empty()) return;
    int64_t n = contentLength(value);
    if (n == -2) {
      bad = "the answer's length is too large (Content-Length: " + shown(value) + ")";
    } else if (n < 0) {
      bad = "the answer's length is not a number (Content-Length: " + shown(value) + ")";
    } else if (announced_ >= 0 && n != announced_) {
      bad = "the answer gives two different lengths (Content-Length: " + std::to_string(announced_) + " and " +
            std::to_string(n) + ")";
    } else {
      announced_ = n;
      if (!coded_) length = n;
    }
  }
}

void HttpHead::block(std::string_view text) {
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view l = text.substr(0, nl);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    line(l);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
}

std::optional<ContentRange> contentRange(std::string_view v) {
  v = trim(v);
  if (v.size() < 6 || !named(v.substr(0, 5), "bytes") || v[5] != ' ') return std::nullopt;
  v.remove_prefix(6);
  size_t slash = v.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view range = v.substr(0, slash), complete = v.substr(slash + 1);
  // number() allows white space around a value; none is allowed inside this field.
  auto plain = [](std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; };
  ContentRange r;
  if (complete != "*") {
    if (!plain(complete)) return std::nullopt;
    r.complete = number(complete);
    if (r.complete < 0) return std::nullopt;
  }
  if (range == "*") {
    if (r.complete < 0) return std::nullopt;
    return r;
  }
  size_t dash = range.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view a = range.substr(0, dash), b = range.substr(dash + 1);
  if (!plain(a) || !plain(b)) return std::nullopt;
  r.first = number(a);
  r.last = number(b);
  if (r.first < 0 || r.last < r.first) return std::nullopt;
  if (r.complete >= 0 && r.last >= r.complete) return std::nullopt;
  return r;
}
