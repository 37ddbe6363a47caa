// The standard CJK fonts of Windows that the fallback looks for, by script and language: the
// script's own fonts first (Korean ones have Hangul, Japanese ones kana), then the user's
// language (its forms of the Han characters), then the rest; nothing for other scripts.
#include "platform/sysfonts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::vector<std::string> names(char32_t c, CjkLang l) {
  std::vector<std::string> out;
  for (const FontFile& f : standardCjkFonts(c, l)) {
    EXPECT_EQ(f.index, 0);
    out.push_back(f.path);
  }
  return out;
}

}  // namespace

TEST(StandardCjkFonts, ScriptThenLanguageThenTheRest) {
  const std::vector<std::string> all = {"YuGothR.ttc", "YuGothM.ttc", "msgothic.ttc", "meiryo.ttc",
                                        "msyh.ttc",    "msyh.ttf",    "simsun.ttc",   "msjh.ttc",
                                        "msjh.ttf",    "mingliu.ttc", "malgun.ttf",   "gulim.ttc"};
  const struct {
    char32_t c;
    CjkLang lang;
    const char* first;
  } cases[] = {
      {U'田', CjkLang::none, "YuGothR.ttc"},
      {U'田', CjkLang::simplifiedChinese, "msyh.ttc"},
      {U'田', CjkLang::traditionalChinese, "msjh.ttc"},
      {U'田', CjkLang::korean, "malgun.ttf"},
      {U'ゲ', CjkLang::korean, "YuGothR.ttc"},       // kana: the Japanese fonts have it
      {U'ｹ', CjkLang::simplifiedChinese, "YuGothR.ttc"},  // half-width kana
      {U'게', CjkLang::japanese, "malgun.ttf"},       // Hangul: the Korean fonts
      {U'ㄱ', CjkLang::none, "malgun.ttf"},           // compatibility jamo
      {U'、', CjkLang::none, "YuGothR.ttc"},
      {U'Ａ', CjkLang::none, "YuGothR.ttc"},          // full-width forms
      {U'\U00020B9F', CjkLang::simplifiedChinese, "msyh.ttc"},  // extension B
  };
  for (const auto& c : cases) {
    std::vector<std::string> got = names(c.c, c.lang);
    ASSERT_EQ(got.size(), all.size()) << unsigned(c.c);
    EXPECT_EQ(got.front(), c.first) << unsigned(c.c);
    std::vector<std::string> sorted = got;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> want = all;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sorted, want) << unsigned(c.c) << ": every standard font once";
  }
  EXPECT_EQ(names(U'田', CjkLang::none), all) << "Yu Gothic, MS Gothic, YaHei, SimSun, JhengHei, MingLiU, Malgun";
}

TEST(StandardCjkFonts, NoneForOtherScripts) {
  for (char32_t c : {U'A', U'é', U'Ж', U'α', U'ก', U'ع', U'✓', U'\U0001F600', U'\uFFFD'})
    EXPECT_TRUE(standardCjkFonts(c, CjkLang::japanese).empty()) << unsigned(c);
}
