// UTF-8 as all text code reads it: each byte of an invalid or truncated sequence is one U+FFFD
// (overlong forms, surrogates and values above U+10FFFF are invalid), so measuring, drawing and
// cutting text agree on what a character is.
#pragma once

#include <string>
#include <string_view>

inline constexpr char32_t replacementChar = 0xFFFD;

// The character at s[i]; i moves past it.
inline char32_t nextRune(std::string_view s, size_t& i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) {
    i++;
    return c;
  }
  size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (n == 0 || c > 0xF4 || i + n > s.size()) {
    i++;
    return replacementChar;
  }
  // The second byte's range depends on the first (this excludes overlongs and surrogates).
  unsigned char lo = 0x80, hi = 0xBF;
  if (c == 0xE0) lo = 0xA0;
  if (c == 0xED) hi = 0x9F;
  if (c == 0xF0) lo = 0x90;
  if (c == 0xF4) hi = 0x8F;
  if (b(i + 1) < lo || b(i + 1) > hi) {
    i++;
    return replacementChar;
  }
  for (size_t k = 2; k < n; k++) {
    if ((b(i + k) & 0xC0) != 0x80) {
      i++;
      return replacementChar;
    }
  }
  char32_t r = n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
  for (size_t k = 1; k < n; k++) r = (r << 6) | (b(i + k) & 0x3F);
  i += n;
  return r;
}

inline void appendRune(std::string& out, char32_t r) {
  if (r < 0x80) {
    out.push_back(char(r));
  } else if (r < 0x800) {
    out.push_back(char(0xC0 | (r >> 6)));
    out.push_back(char(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out.push_back(char(0xE0 | (r >> 12)));
    out.push_back(char(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(char(0x80 | (r & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (r >> 18)));
    out.push_back(char(0x80 | ((r >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(char(0x80 | (r & 0x3F)));
  }
}
