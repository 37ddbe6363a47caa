// Differential test: cleanOutput and matchStep against the same patterns run by RE2 (leftmost-first,
// the semantics the hand-written matchers promise), over many generated inputs. RE2 is a
// test-only dependency of the Linux build.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/output.h"
#include "support/re2_clean.h"
#include "term/term.h"

namespace {

using re2ref::Patterns;

RE2::Options latin1() {
  RE2::Options o;
  o.set_encoding(RE2::Options::EncodingLatin1);  // one character per byte, as with bad UTF-8
  o.set_log_errors(true);
  return o;
}

RE2::Options utf8() {
  RE2::Options o;
  o.set_log_errors(true);
  return o;
}

// Inputs built from the pieces the patterns care about, so that near-misses are common.
std::string generate(std::mt19937& rng, const std::vector<std::string>& tokens, size_t maxTokens) {
  std::string s;
  size_t n = rng() % (maxTokens + 1);
  for (size_t i = 0; i < n; i++) s += tokens[rng() % tokens.size()];
  return s;
}

const std::vector<std::string> cleanTokens = {
    "\x1b", "\x1b", "\x1b[", "\x1b]", "[", "]", "0", "1", "5", "12", "250", "251", "007",
    "99999999999999999999", ";", ";1H", "?", "C", "H", "m", "K", "=", ">", "\x07", "\r", "\n",
    "\r\n", "a", " ", "\\", "\xc3\xa9", "~"};

}  // namespace

TEST(CleanVsRe2, Latin1Bytes) {
  Patterns re(latin1());
  ASSERT_TRUE(re.cursorRight.ok() && re.escapes.ok() && re.stepRe.ok());
  std::mt19937 rng(1);
  std::vector<std::string> tokens = cleanTokens;
  for (int b : {0x00, 0x80, 0xff, 0x9b}) tokens.push_back(std::string(1, char(b)));  // stray bytes
  for (int i = 0; i < 100000; i++) {
    std::string s = generate(rng, tokens, 30);
    std::string want = re.clean(s);
    ASSERT_EQ(term::cleanOutput(s), want) << "input: " << testing::PrintToString(s);
  }
}

TEST(CleanVsRe2, Utf8Text) {
  Patterns re(utf8());
  std::mt19937 rng(2);
  std::vector<std::string> tokens = cleanTokens;
  for (const char* t : {"\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xc2\x85"}) tokens.push_back(t);
  for (int i = 0; i < 100000; i++) {
    std::string s = generate(rng, tokens, 30);
    ASSERT_EQ(term::cleanOutput(s), re.clean(s)) << "input: " << testing::PrintToString(s);
  }
}

// The stream cleaner fed the same texts in pieces, line feeds among them (where it cleans up to
// the last line feed of a piece in one scan): the pieces together are what RE2 makes of the whole.
TEST(CleanerVsRe2, StreamInPieces) {
  Patterns re(latin1());
  std::mt19937 rng(4);
  std::vector<std::string> tokens = cleanTokens;
  for (const char* t : {"\n", "\n", "\x1b[0C", "\x1b[7C", "\x1b[12;1H", "\x1b[1;35m", "\x1b]title\x07",
                        "\xe2\x82\xac", "\xe2\x82", "\xc3"})
    tokens.push_back(t);
  for (int i = 0; i < 20000; i++) {
    std::string s = generate(rng, tokens, 60);
    term::Cleaner c;
    std::string got;
    for (size_t at = 0; at < s.size();) {
      size_t n = 1 + rng() % (i % 3 == 0 ? 4 : 40);
      got += c.feed(std::string_view(s).substr(at, n));
      at += n;
    }
    got += c.flush();
    ASSERT_EQ(got, re.clean(s)) << "input: " << testing::PrintToString(s);
  }
}

TEST(StepVsRe2, GeneratedLines) {
  const std::vector<std::string> tokens = {"[", "]", "/", "0", "3", "12", "99999999999999999999", " ", "\t",
                                           "\n", "\r", "\f", "\v", "x", "Build", "\xc3\xa9", "\x1b"};
  for (const RE2::Options& o : {latin1(), utf8()}) {
    Patterns re(o);
    std::mt19937 rng(3);
    int matched = 0;
    for (int i = 0; i < 200000; i++) {
      // Most lines start like a progress line so that the interesting parts get exercised.
      std::string s;
      if (rng() % 4) {
        auto part = [&] { return rng() % 5 ? std::to_string(rng() % 20) : generate(rng, tokens, 2); };
        s = "[" + part() + (rng() % 8 ? "/" : "") + part() + (rng() % 8 ? "]" : "") + generate(rng, tokens, 6);
      } else {
        s = generate(rng, tokens, 10);
      }
      std::string a, b, c;
      bool want = RE2::FullMatch(s, re.stepRe, &a, &b, &c);
      auto got = matchStep(s);
      ASSERT_EQ(got.has_value(), want) << testing::PrintToString(s);
      if (!want) continue;
      matched++;
      auto num = [](const std::string& d) {
        int64_t v = 0;
        for (char ch : d) {
          if (v > (std::numeric_limits<int64_t>::max() - (ch - '0')) / 10) return std::numeric_limits<int64_t>::max();
          v = v * 10 + (ch - '0');
        }
        return v;
      };
      ASSERT_EQ(got->step, num(a)) << testing::PrintToString(s);
      ASSERT_EQ(got->steps, num(b)) << testing::PrintToString(s);
      ASSERT_EQ(std::string(got->text), c) << testing::PrintToString(s);
    }
    EXPECT_GT(matched, 1000);  // the generator must reach the matching paths
  }
}
