// The standard CJK fonts of Windows by script and language: a list of names, portable so that it
// is tested on every system (sysfonts_windows.cpp looks for them in the fonts folder).
#include "platform/sysfonts.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool within(char32_t c, std::initializer_list<std::pair<char32_t, char32_t>> ranges) {
  for (auto [lo, hi] : ranges)
    if (c >= lo && c <= hi) return true;
  return false;
}

bool hangul(char32_t c) {
  return within(c, {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xA960, 0xA97F}, {0xAC00, 0xD7FF}, {0xFFA0, 0xFFDC}});
}

bool kana(char32_t c) {
  return within(c, {{0x3040, 0x30FF}, {0x31F0, 0x31FF}, {0xFF65, 0xFF9F}, {0x1B000, 0x1B16F}});
}

// The CJK blocks: radicals, symbols and punctuation, kana, bopomofo, Hangul, enclosed and
// compatibility forms, the unified ideographs and their extensions, half- and full-width forms.
bool cjk(char32_t c) {
  return hangul(c) || kana(c) ||
         within(c, {{0x2E80, 0x2FDF}, {0x2FF0, 0x303F}, {0x3100, 0x312F}, {0x3190, 0x31EF}, {0x3200, 0x4DBF},
                    {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0xFE10, 0xFE1F}, {0xFE30, 0xFE4F}, {0xFF00, 0xFFEF},
                    {0x20000, 0x323AF}});
}

std::vector<FontFile> family(CjkLang l) {
  switch (l) {
    case CjkLang::japanese: return {{"YuGothR.ttc"}, {"YuGothM.ttc"}, {"msgothic.ttc"}, {"meiryo.ttc"}};
    // Proton ships Microsoft YaHei as a .ttf; Windows as a collection.
    case CjkLang::simplifiedChinese: return {{"msyh.ttc"}, {"msyh.ttf"}, {"simsun.ttc"}};
    case CjkLang::traditionalChinese: return {{"msjh.ttc"}, {"msjh.ttf"}, {"mingliu.ttc"}};
    case CjkLang::korean: return {{"malgun.ttf"}, {"gulim.ttc"}};
    case CjkLang::none: break;
  }
  return {};
}

}  // namespace

std::vector<FontFile> standardCjkFonts(char32_t c, CjkLang prefer) {
  std::vector<FontFile> out;
  if (!cjk(c)) return out;
  auto add = [&](CjkLang l) {
    for (FontFile& f : family(l))
      if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(std::move(f));
  };
  if (hangul(c)) add(CjkLang::korean);
  if (kana(c)) add(CjkLang::japanese);
  add(prefer);
  for (CjkLang l : {CjkLang::japanese, CjkLang::simplifiedChinese, CjkLang::traditionalChinese, CjkLang::korean})
    add(l);
  return out;
}
