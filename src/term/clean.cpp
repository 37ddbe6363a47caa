// Clean: turns one block of pseudo-console output into plain text in four passes. The patterns
// are matched by hand-written scanners rather than a regex engine; each keeps the leftmost-first,
// non-overlapping, left-to-right semantics of the pattern named above it.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "term/term.h"

namespace term {
namespace {

constexpr char esc = '\x1b';
constexpr char bel = '\x07';
// Cursor-forward counts are capped at the pseudo console's width: a larger move cannot show
// more blank columns, and an absurd count (ESC[999999999C) must not allocate a gigabyte.
constexpr int64_t maxForward = 250;

bool digit(char c) { return c >= '0' && c <= '9'; }
bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

constexpr std::string_view spaces =
    "                                                                                                    "
    "                                                                                                    "
    "                                                  ";
static_assert(spaces.size() == maxForward);

// Copies s, letting match(s, i, rep) try a match at every ESC: it returns the end of the match
// and sets rep to its replacement, or returns 0 for none. Text between matches is copied in runs.
template <class Match>
std::string scan(std::string_view s, Match&& match) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0, copied = 0;
  std::string_view rep;
  while (i < s.size()) {
    const void* p = std::memchr(s.data() + i, esc, s.size() - i);
    if (!p) break;
    i = size_t(static_cast<const char*>(p) - s.data());
    if (size_t end = match(s, i, rep)) {
      out.append(s.substr(copied, i - copied));
      out.append(rep);
      i = copied = end;
    } else {
      i++;
    }
  }
  out.append(s.substr(copied));
  return out;
}

// \x1b\[(\d*)C  ->  as many spaces as the digits say (none, or out of range: one).
size_t cursorRight(std::string_view s, size_t i, std::string_view& rep) {
  size_t j = i + 1;
  if (j >= s.size() || s[j] != '[') return 0;
  j++;
  size_t d = j;
  while (j < s.size() && digit(s[j])) j++;
  if (j >= s.size() || s[j] != 'C') return 0;
  int64_t n = 1;
  if (j > d) {
    int64_t v = 0;
    bool range = true;
    for (size_t k = d; k < j && range; k++) {
      int dv = s[k] - '0';
      if (v > (std::numeric_limits<int64_t>::max() - dv) / 10) range = false;
      else v = v * 10 + dv;
    }
    if (range) n = v;
  }
  rep = spaces.substr(0, size_t(n < maxForward ? n : maxForward));
  return j + 1;
}

// \x1b\[\d+;1H  ->  a line feed.
size_t toLineStart(std::string_view s, size_t i, std::string_view& rep) {
  size_t j = i + 1;
  if (j >= s.size() || s[j] != '[') return 0;
  j++;
  size_t d = j;
  while (j < s.size() && digit(s[j])) j++;
  if (j == d || s.substr(j, 3) != ";1H") return 0;
  rep = "\n";
  return j + 3;
}

// \x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\x1b[=>]  ->  removed. The operating-system command
// runs to the next BEL anywhere after it. Matches are tried left to right, so the next BEL found
// once serves every later ESC] before it, and a text without one is searched only once.
class Escapes {
 public:
  size_t operator()(std::string_view s, size_t i, std::string_view& rep) {
    rep = {};
    size_t j = i + 1;
    if (j >= s.size()) return 0;
    if (s[j] == '[') {
      j++;
      while (j < s.size() && (digit(s[j]) || s[j] == ';' || s[j] == '?')) j++;
      return j < s.size() && letter(s[j]) ? j + 1 : 0;  // the other alternatives need "]", "=" or ">" here
    }
    if (s[j] == ']') {
      size_t b = nextBel(s, j + 1);
      return b == std::string_view::npos ? 0 : b + 1;
    }
    if (s[j] == '=' || s[j] == '>') return j + 1;
    return 0;
  }

 private:
  size_t nextBel(std::string_view s, size_t j) {
    if (!searched_ || (bel_ != std::string_view::npos && bel_ < j)) {
      bel_ = s.find(bel, j);
      searched_ = true;
    }
    return bel_;
  }
  bool searched_ = false;
  size_t bel_ = 0;
};

// \r\n  ->  \n, in place.
void crlf(std::string& s) {
  char* d = s.data();
  size_t n = s.size(), w = 0, r = 0;
  while (r < n) {
    const void* p = std::memchr(d + r, '\r', n - r);
    size_t cr = p ? size_t(static_cast<const char*>(p) - d) : n;
    if (w != r) std::memmove(d + w, d + r, cr - r);
    w += cr - r;
    r = cr;
    if (r == n) break;
    if (r + 1 < n && d[r + 1] == '\n') r++;  // drop the CR; the LF is copied with the next run
    else d[w++] = d[r++];
  }
  s.resize(w);
}

// Passes 1 to 3 in one scan: at each ESC the first pass whose pattern matches there wins, as it
// would have run first. This equals the three separate passes except where a removed zero-count
// move joins the text around it into a match of a later pass (ESC[12 ESC[0C ;1H): false is
// returned then, and the caller runs the passes one by one.
bool fused(std::string_view s, std::string& out) {
  out.clear();
  out.reserve(s.size());
  Escapes escapes;
  std::string_view rep;
  size_t i = 0, copied = 0;
  while (i < s.size()) {
    const void* p = std::memchr(s.data() + i, esc, s.size() - i);
    if (!p) break;
    i = size_t(static_cast<const char*>(p) - s.data());
    size_t end = cursorRight(s, i, rep);
    if (end) {
      if (rep.empty()) return false;
    } else if (!(end = toLineStart(s, i, rep))) {
      end = escapes(s, i, rep);
    }
    if (end) {
      out.append(s.data() + copied, i - copied);
      out.append(rep);
      i = copied = end;
    } else {
      i++;
    }
  }
  out.append(s.data() + copied, s.size() - copied);
  return true;
}

}  // namespace

std::string Clean(std::string_view s) {
  std::string t;
  if (!std::memchr(s.data(), esc, s.size())) {
    t.assign(s);
  } else if (!fused(s, t)) {
    // Each pass works on the result of the one before: a sequence that an earlier pass removes
    // can join text into a match of a later one, exactly as with separate replacements.
    t = scan(s, cursorRight);
    if (std::memchr(t.data(), esc, t.size())) t = scan(t, toLineStart);
    if (std::memchr(t.data(), esc, t.size())) t = scan(t, Escapes{});
  }
  crlf(t);
  return t;
}

}  // namespace term
