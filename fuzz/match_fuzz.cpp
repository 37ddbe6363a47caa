// The file-name pattern matcher with a pattern and a name chosen by the fuzzer, under both rule
// sets. Input: one byte of flags (bit 0: Windows rules), then the pattern, a zero byte and the
// name. Inputs are capped at 4 KiB so each run is bounded (matching costs at most pattern ×
// name steps). Checks: a malformed pattern matches nothing and is recognised as malformed by a
// plain parser of the same rules; for valid UTF-8 on both sides and a name without separators,
// matchFor agrees with a small dynamic-programming matcher written from the rules alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.h"
#include "base/utf8.h"
#include "core/match.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct Token {
  enum Kind { Lit, Any, Set, Star } kind;
  unsigned char byte = 0;                              // Lit: compared byte for byte
  bool negated = false;                                // Set
  std::vector<std::pair<char32_t, char32_t>> ranges;  // Set
};

// The pattern as tokens; false when it is malformed: a "[" without a well-formed set up to its
// "]" (at least one item; an item is a valid character, escaped with "\" outside Windows rules,
// never an unescaped "-" or "]", optionally "-" and a second such character), or a trailing "\".
bool parse(bool win, std::string_view p, std::vector<Token>& out) {
  size_t i = 0;
  auto item = [&](char32_t& c) {
    if (i >= p.size() || p[i] == '-' || p[i] == ']') return false;
    if (p[i] == '\\' && !win) {
      i++;
      if (i >= p.size()) return false;
    }
    bool ok = true;
    c = decodeRune(p, i, &ok);
    return ok && i < p.size();
  };
  while (i < p.size()) {
    char c = p[i];
    if (c == '*') {
      out.push_back({Token::Star});
      i++;
    } else if (c == '?') {
      out.push_back({Token::Any});
      i++;
    } else if (c == '[') {
      Token t{Token::Set};
      i++;
      if (i < p.size() && p[i] == '^') {
        t.negated = true;
        i++;
      }
      for (;;) {
        if (i < p.size() && p[i] == ']' && !t.ranges.empty()) {
          i++;
          break;
        }
        char32_t lo, hi;
        if (!item(lo)) return false;
        hi = lo;
        if (p[i] == '-') {
          i++;
          if (!item(hi)) return false;
        }
        t.ranges.push_back({lo, hi});
      }
      out.push_back(std::move(t));
    } else {
      if (c == '\\' && !win) {
        i++;
        if (i >= p.size()) return false;
      }
      out.push_back({Token::Lit, static_cast<unsigned char>(p[i])});
      i++;
    }
  }
  return true;
}

// Whether tokens from t on match all of name from byte at on; memo holds 0 unknown, 1 yes, 2 no.
bool matches(bool win, const std::vector<Token>& toks, size_t t, std::string_view name, size_t at,
             std::vector<unsigned char>& memo) {
  if (t == toks.size()) return at == name.size();
  unsigned char& m = memo[t * (name.size() + 1) + at];
  if (m) return m == 1;
  bool r = false;
  const Token& k = toks[t];
  if (k.kind == Token::Star) {
    // Any run of whole characters, none of them a separator: either the star ends here, or it
    // takes one more character and stays. Each state is visited once, so a pattern of many stars
    // against a long name costs tokens × name, not tokens × name².
    r = matches(win, toks, t + 1, name, at, memo);
    if (!r && at < name.size() && !isSepFor(win, name[at])) {
      size_t i = at;
      decodeRune(name, i);
      r = matches(win, toks, t, name, i, memo);
    }
  } else if (at < name.size()) {
    size_t i = at;
    if (k.kind == Token::Lit) {
      r = static_cast<unsigned char>(name[i]) == k.byte && matches(win, toks, t + 1, name, i + 1, memo);
    } else if (k.kind == Token::Any) {
      if (!isSepFor(win, name[i])) {
        decodeRune(name, i);
        r = matches(win, toks, t + 1, name, i, memo);
      }
    } else {
      char32_t c = decodeRune(name, i);
      bool in = false;
      for (auto [lo, hi] : k.ranges) in = in || (lo <= c && c <= hi);
      r = in != k.negated && matches(win, toks, t + 1, name, i, memo);
    }
  }
  m = r ? 1 : 2;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  bool win = data[0] & 1;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t zero = rest.find('\0');
  std::string_view pattern = rest.substr(0, zero);
  std::string_view name = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);

  bool valid = validPatternFor(win, pattern);
  bool got = matchFor(win, pattern, name);
  (void)hasMetaFor(win, pattern);
  std::vector<Token> toks;
  check(parse(win, pattern, toks) == valid);
  if (!valid) {
    check(!got);
    return 0;
  }
  // A pattern always matches a name that is its own text when it has no metacharacter.
  if (!hasMetaFor(win, pattern)) check(matchFor(win, pattern, pattern));

  bool plainName = validUtf8(name);
  for (char c : name) plainName = plainName && !isSepFor(win, c);
  if (plainName && validUtf8(pattern)) {
    std::vector<unsigned char> memo((toks.size() + 1) * (name.size() + 1), 0);
    check(matches(win, toks, 0, name, 0, memo) == got);
  }
  return 0;
}
