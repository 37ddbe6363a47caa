// The console-output patterns run by RE2 (leftmost-first, the semantics the hand-written
// matchers promise): the reference of the differential tests and of bench/output_bench. RE2 is a
// test-only dependency of the Linux build; include this only where it is linked.
#pragma once

#include <re2/re2.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace re2ref {

// Replaces every non-overlapping match from left to right, as a regex engine's replace-all.
template <class Fn>
std::string replaceAll(const RE2& re, const std::string& s, Fn fn) {
  std::string out;
  size_t pos = 0;
  re2::StringPiece m[2];
  int groups = 1 + re.NumberOfCapturingGroups();
  while (pos <= s.size() && re.Match(s, pos, s.size(), RE2::UNANCHORED, m, groups)) {
    size_t at = size_t(m[0].data() - s.data());
    out.append(s, pos, at - pos);
    out += fn(m);
    pos = at + m[0].size();
    if (m[0].empty()) {  // cannot happen with these patterns; keeps the loop finite regardless
      if (pos < s.size()) out += s[pos];
      pos++;
    }
  }
  if (pos < s.size()) out.append(s, pos, std::string::npos);
  return out;
}

// The count of a cursor-forward sequence: no digits or out of range gives 1, then capped at 250.
inline std::string forward(re2::StringPiece digits) {
  int64_t n = 1;
  if (!digits.empty()) {
    int64_t v = 0;
    bool ok = true;
    for (char c : digits) {
      if (v > (std::numeric_limits<int64_t>::max() - (c - '0')) / 10) {
        ok = false;
        break;
      }
      v = v * 10 + (c - '0');
    }
    if (ok) n = v;
  }
  return std::string(size_t(std::min<int64_t>(n, 250)), ' ');
}

struct Patterns {
  explicit Patterns(const RE2::Options& o)
      : cursorRight(R"(\x1b\[(\d*)C)", o),
        toLineStart(R"(\x1b\[\d+;1H)", o),
        escapes(R"(\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\x1b[=>])", o),
        crlf("\r\n", o),
        stepRe(R"(^\[(\d+)/(\d+)\]\s*(.+)$)", o) {}
  RE2 cursorRight, toLineStart, escapes, crlf, stepRe;

  std::string clean(const std::string& s) const {
    std::string t = replaceAll(cursorRight, s, [](re2::StringPiece* m) { return forward(m[1]); });
    t = replaceAll(toLineStart, t, [](re2::StringPiece*) { return std::string("\n"); });
    t = replaceAll(escapes, t, [](re2::StringPiece*) { return std::string(); });
    return replaceAll(crlf, t, [](re2::StringPiece*) { return std::string("\n"); });
  }
};

// One character per byte, as the cleaners see bytes that are not UTF-8.
inline RE2::Options latin1() {
  RE2::Options o;
  o.set_encoding(RE2::Options::EncodingLatin1);
  o.set_log_errors(true);
  return o;
}

}  // namespace re2ref
