// cleanOutput: turns one block of pseudo-console output into plain text in four passes; Cleaner runs
// the same passes over a stream that arrives in pieces. The patterns are matched by hand-written
// scanners rather than a regex engine; each keeps the leftmost-first, non-overlapping,
// left-to-right semantics of the pattern named above it.
//
// A scanner looks at the text from an ESC up to a limit (end). When the text stops at that limit
// before the match is decided, it answers `more` if more text may still come (final is false: the
// rest of a stream), and no match otherwise (the end of a text, or the most a stream holds back).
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

// What a scanner answers besides the end of a match: no match, or undecided until more text comes.
constexpr size_t none = 0, more = std::string_view::npos;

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
    if (size_t end = match(s, i, s.size(), true, rep)) {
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
size_t cursorRight(std::string_view s, size_t i, size_t end, bool final, std::string_view& rep) {
  const size_t open = final ? none : more;
  size_t j = i + 1;
  if (j >= end) return open;
  if (s[j] != '[') return none;
  j++;
  size_t d = j;
  while (j < end && digit(s[j])) j++;
  if (j >= end) return open;
  if (s[j] != 'C') return none;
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
size_t toLineStart(std::string_view s, size_t i, size_t end, bool final, std::string_view& rep) {
  const size_t open = final ? none : more;
  size_t j = i + 1;
  if (j >= end) return open;
  if (s[j] != '[') return none;
  j++;
  size_t d = j;
  while (j < end && digit(s[j])) j++;
  if (j >= end) return open;
  if (j == d) return none;
  for (char c : std::string_view(";1H")) {
    if (j >= end) return open;
    if (s[j++] != c) return none;
  }
  rep = "\n";
  return j;
}

// \x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\x1b[=>]  ->  removed. The operating-system command
// runs to the next BEL anywhere after it. Matches are tried left to right, so the next BEL found
// once serves every later ESC] before it, and a text without one is searched only once.
class Escapes {
 public:
  size_t operator()(std::string_view s, size_t i, size_t end, bool final, std::string_view& rep) {
    const size_t open = final ? none : more;
    rep = {};
    size_t j = i + 1;
    if (j >= end) return open;
    if (s[j] == '[') {
      j++;
      while (j < end && (digit(s[j]) || s[j] == ';' || s[j] == '?')) j++;
      if (j >= end) return open;
      return letter(s[j]) ? j + 1 : none;  // the other alternatives need "]", "=" or ">" here
    }
    if (s[j] == ']') {
      size_t b = nextBel(s, j + 1);
      return b < end ? b + 1 : open;
    }
    if (s[j] == '=' || s[j] == '>') return j + 1;
    return none;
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
// returned then, and the caller runs the passes one by one. With noTitle, a window title
// (ESC ]) anywhere also returns false.
bool fused(std::string_view s, std::string& out, bool noTitle = false) {
  out.clear();
  out.reserve(s.size());
  Escapes escapes;
  std::string_view rep;
  size_t i = 0, copied = 0;
  while (i < s.size()) {
    const void* p = std::memchr(s.data() + i, esc, s.size() - i);
    if (!p) break;
    i = size_t(static_cast<const char*>(p) - s.data());
    if (noTitle && i + 1 < s.size() && s[i + 1] == ']') return false;
    size_t end = cursorRight(s, i, s.size(), true, rep);
    if (end) {
      if (rep.empty()) return false;
    } else if (!(end = toLineStart(s, i, s.size(), true, rep))) {
      end = escapes(s, i, s.size(), true, rep);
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

// One escape pass over a piece of a stream: appends what is decided to out and returns where the
// undecided rest begins (s.size() when nothing is left). A scanner looks at most maxHeld bytes
// from its ESC, so a sequence that stays open that long is decided - as no match - at the same
// place of the stream however the stream was cut.
template <class Match>
size_t scanStream(std::string_view s, bool final, Match&& match, std::string& out) {
  size_t i = 0, copied = 0;
  std::string_view rep;
  while (i < s.size()) {
    const void* p = std::memchr(s.data() + i, esc, s.size() - i);
    if (!p) break;
    i = size_t(static_cast<const char*>(p) - s.data());
    bool whole = s.size() - i >= Cleaner::maxHeld;
    size_t end = whole ? i + Cleaner::maxHeld : s.size();
    size_t m = match(s, i, end, final || whole, rep);
    if (m == more) {
      out.append(s.data() + copied, i - copied);
      return i;
    }
    if (m) {
      out.append(s.data() + copied, i - copied);
      out.append(rep);
      i = copied = m;
    } else {
      i++;
    }
  }
  out.append(s.data() + copied, s.size() - copied);
  return s.size();
}

// Where a character that more bytes could still complete begins at the end of s (a lead byte
// followed only by continuation bytes, fewer than it announces); s.size() when there is none.
// Bytes before it decode the same whatever follows.
size_t openChar(std::string_view s) {
  size_t n = s.size();
  for (size_t i = n > 3 ? n - 3 : 0; i < n; i++) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0xC0 || c > 0xF7) continue;
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (i + len <= n) continue;
    bool rest = true;
    for (size_t k = i + 1; k < n; k++) rest = rest && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
    if (rest) return i;
  }
  return n;
}

}  // namespace

std::string Cleaner::feed(std::string_view s) {
  // The usual piece (a console read, far shorter than maxHeld) with nothing held back: up to its
  // last line feed it is cleaned in one scan, as cleanOutput does, and only the rest goes through the
  // stages. That is exact when no match can cross the line feed and every sequence before it is
  // decided there: a line feed ends every sequence but a window title (ESC ] ... BEL), so a
  // piece whose part holds one takes the stages whole; so does one where the single scan differs
  // from the passes (fused says so). A sequence there spans less than maxHeld bytes, whose bound
  // thus decides nothing.
  bool idle = true;
  for (const std::string& h : held_) idle = idle && h.empty();
  size_t nl = s.size() < maxHeld ? s.rfind('\n') : std::string_view::npos;
  if (idle && nl != std::string_view::npos) {
    std::string_view head = s.substr(0, nl + 1);
    std::string out;
    if (fused(head, out, true)) {
      crlf(out);
      out += run(s.substr(nl + 1), false);
      return out;
    }
  }
  return run(s, false);
}

std::string Cleaner::flush() { return run({}, true); }

// The four passes of cleanOutput, each a stage of its own that holds back its undecided end: a stage
// gives exactly what its pass gives over the whole stream, so their chain gives what cleanOutput does.
// Then the last stage holds back a character cut short.
std::string Cleaner::run(std::string_view s, bool final) {
  std::string t(s);
  // The stage's input: what it held back, then t. Its output goes to t again; the two buffers
  // swap roles from stage to stage instead of being copied.
  std::string in;
  auto pass = [&](std::string& held, auto&& match) {
    if (held.empty() && !std::memchr(t.data(), esc, t.size())) return;  // nothing to match, nothing held
    if (held.empty()) {
      in.swap(t);
    } else {
      in.swap(held);
      in += t;
    }
    t.clear();
    size_t h = scanStream(in, final, match, t);
    held.assign(in, h, std::string::npos);
  };
  pass(held_[0], cursorRight);
  pass(held_[1], toLineStart);
  Escapes escapes;
  pass(held_[2], escapes);

  // A CR at the end may be the first half of a CR LF.
  t.insert(0, held_[3]);
  held_[3].clear();
  if (!final && !t.empty() && t.back() == '\r') {
    t.pop_back();
    held_[3] = "\r";
  }
  crlf(t);

  t.insert(0, held_[4]);
  held_[4].clear();
  if (!final) {
    size_t h = openChar(t);
    held_[4].assign(t, h, std::string::npos);
    t.resize(h);
  }
  return t;
}

std::string cleanOutput(std::string_view s) {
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
