// UTF-8 as all text code reads it: each byte of an invalid or truncated sequence counts as one
// character on its own (overlong forms, surrogates and values above U+10FFFF are invalid), so
// matching, lower-casing, measuring, drawing and cutting text agree on what a character is.
#pragma once

#include <string>
#include <string_view>

inline constexpr char32_t replacementChar = 0xFFFD;

// Decodes the code point at s[i] and advances i; an invalid byte comes back as itself (a value
// below 0x100) with ok false, and i advances by one.
inline char32_t decodeRune(std::string_view s, size_t& i, bool* ok = nullptr) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c0 = b(i);
  auto bad = [&]() {
    if (ok) *ok = false;
    i++;
    return char32_t(c0);
  };
  if (c0 < 0x80) {
    if (ok) *ok = true;
    i++;
    return c0;
  }
  size_t n;
  char32_t cp, min;
  if ((c0 & 0xE0) == 0xC0) n = 2, cp = c0 & 0x1F, min = 0x80;
  else if ((c0 & 0xF0) == 0xE0) n = 3, cp = c0 & 0x0F, min = 0x800;
  else if ((c0 & 0xF8) == 0xF0) n = 4, cp = c0 & 0x07, min = 0x10000;
  else return bad();
  if (i + n > s.size()) return bad();
  for (size_t k = 1; k < n; k++) {
    if ((b(i + k) & 0xC0) != 0x80) return bad();
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return bad();
  if (ok) *ok = true;
  i += n;
  return cp;
}

inline void appendRune(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

// The character at s[i], U+FFFD for an invalid byte; i moves past it.
inline char32_t nextRune(std::string_view s, size_t& i) {
  bool ok = true;
  char32_t c = decodeRune(s, i, &ok);
  return ok ? c : replacementChar;
}

// Whether s is UTF-8 throughout (no byte that decodeRune rejects).
inline bool validUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      i++;
      continue;
    }
    bool ok = true;
    decodeRune(s, i, &ok);
    if (!ok) return false;
  }
  return true;
}
