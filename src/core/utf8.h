// UTF-8 text at the level the installer needs: decoding one character the forgiving way (each
// byte that starts no valid sequence is one U+FFFD), encoding, Unicode white space and the
// simple upper-case mapping of one character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char32_t replacementChar = 0xFFFD;

// Decodes the character at s[i] (i < s.size()); *len receives the bytes it took (1 to 4). An
// invalid or truncated sequence, an overlong form, a surrogate or a value past U+10FFFF gives
// U+FFFD with *len = 1, so every bad byte stands for one replacement character.
char32_t decodeRune(std::string_view s, size_t i, size_t* len);
// Appends c in UTF-8 (surrogates and values past U+10FFFF as U+FFFD).
void appendRune(std::string& out, char32_t c);
// Unicode white space: tab, line feed, vertical tab, form feed, carriage return, space, U+0085,
// U+00A0 and the space separators (U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool isSpace(char32_t c);
// s without leading and trailing Unicode white space.
std::string_view trimSpace(std::string_view s);
// The simple (one-to-one) Unicode upper-case mapping; c itself when it has none.
char32_t toUpper(char32_t c);
// s with its first character upper-cased; the rest as it is.
std::string upperFirst(std::string_view s);
