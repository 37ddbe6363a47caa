// cleanOutput: the four passes over console output, each example of the console's own sequences, and
// the order in which the passes meet. Cleaner: the same over a stream cut anywhere.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "term/term.h"

using term::cleanOutput;

namespace {

struct Case {
  const char* name;
  std::string in;
  std::string want;
};

const std::string E = "\x1b";

// Each row is one sequence the pseudo console emits, with text around it that must stay intact.
const Case cases[] = {
      {"forward five", "a" + E + "[5Cb", "a     b"},
      {"forward no count", "a" + E + "[Cb", "a b"},
      {"forward zero", "a" + E + "[0Cb", "ab"},
      {"forward leading zeros", "a" + E + "[007Cb", "a       b"},
      {"forward capped at the console width", E + "[999999999C", std::string(250, ' ')},
      {"forward at the cap", E + "[250C|", std::string(250, ' ') + "|"},
      {"forward past int64 is one space", "a" + E + "[99999999999999999999Cb", "a b"},
      {"column 1 of a row", "x" + E + "[12;1Hy", "x\ny"},
      {"other columns vanish", "x" + E + "[12;5Hy" + E + "[12;10Hz", "xyz"},
      {"row without number is not column 1", "x" + E + "[;1Hy", "xy"},
      {"hide cursor", E + "[?25lok", "ok"},
      {"256 colours", E + "[38;5;196mred" + E + "[0m", "red"},
      {"erase screen", E + "[2Jclear", "clear"},
      {"window title", E + "]0;title\x07" "after", "after"},
      {"keypad modes", E + "=a" + E + ">b", "ab"},
      {"title ended by ST stays", E + "]0;title" + E + "\\rest", E + "]0;title" + E + "\\rest"},
      {"title runs to a later BEL", E + "]0;title" + E + "\\rest\x07" "end", "end"},
      {"OSC crosses lines to its BEL", E + "]0;a\nb\x07" "c", "c"},
      {"CR LF becomes LF", "a\r\nb\r\n", "a\nb\n"},
      {"lone CR stays", "50%\r60%", "50%\r60%"},
      {"CR CR LF keeps one CR", "a\r\r\nb", "a\r\nb"},
      {"ESC at the end", "abc" + E, "abc" + E},
      {"unknown ESC stays", E + "(Bx", E + "(Bx"},
      {"CSI ended by a non-letter stays", E + "[12~x", E + "[12~x"},
      {"no escape at all", "plain text\n", "plain text\n"},
      {"empty", "", ""},
      // The passes run in order over each other's results.
      {"removed zero move joins a column-1 move", E + "[12" + E + "[0C;1H", "\n"},
      {"column-1 LF after CR becomes one LF", "a\r" + E + "[3;1Hb", "a\nb"},
      {"removed colour joins CR and LF", "a\r" + E + "[0m\nb", "a\nb"},
      {"colour removal does not make a forward move", E + "[" + E + "[0m5C", E + "[5C"},
      {"forward spaces are not escapes", E + "[3C" + E + "[m", "   "},
};

}  // namespace

TEST(Clean, Table) {
  for (const Case& c : cases) EXPECT_EQ(cleanOutput(c.in), c.want) << c.name;
}

// cleanOutput takes each block as a whole text: a sequence split between two blocks is recognised by
// neither call, and its pieces pass through. (The build reads through Cleaner, which keeps it whole.)
TEST(Clean, SplitSequenceIsNotRecognised) {
  std::string whole = "ab" + E + "[38;5;196mcd";
  std::string first = whole.substr(0, 5), second = whole.substr(5);
  EXPECT_EQ(cleanOutput(first), "ab" + E + "[3");
  EXPECT_EQ(cleanOutput(second), "8;5;196mcd");
}

// Binary junk and long inputs: linear work, nothing lost outside the sequences.
TEST(Clean, LongInputs) {
  std::string many;
  for (int i = 0; i < 20000; i++) many += E + "]";  // OSCs without BEL: must not go quadratic
  EXPECT_EQ(cleanOutput(many), many);
  std::string lines;
  for (int i = 0; i < 10000; i++) lines += E + "[32mok" + E + "[0m\r\n";
  std::string want;
  for (int i = 0; i < 10000; i++) want += "ok\n";
  EXPECT_EQ(cleanOutput(lines), want);
}

namespace {

// The stream fed in the given pieces, then ended.
std::string stream(const std::vector<std::string_view>& pieces) {
  term::Cleaner c;
  std::string out;
  for (std::string_view p : pieces) out += c.feed(p);
  return out + c.flush();
}

// s cut at the given points (ascending).
std::vector<std::string_view> cut(std::string_view s, const std::vector<size_t>& at) {
  std::vector<std::string_view> pieces;
  size_t from = 0;
  for (size_t k : at) {
    pieces.push_back(s.substr(from, k - from));
    from = k;
  }
  pieces.push_back(s.substr(from));
  return pieces;
}

}  // namespace

// The stream cleaner gives what cleanOutput gives for the whole text, wherever the stream is cut: the
// table's rows cut at every point, and generated inputs full of near-misses cut at random points.
TEST(Cleaner, SameAsCleanWhereverCut) {
  for (const Case& c : cases) {
    EXPECT_EQ(stream({c.in}), c.want) << c.name;
    for (size_t k = 1; k < c.in.size(); k++) EXPECT_EQ(stream(cut(c.in, {k})), c.want) << c.name << ", cut at " << k;
  }
  const std::vector<std::string> tokens = {
      "\x1b", "\x1b", "\x1b[", "\x1b]", "[", "]", "0", "1", "5", "12", "250", "007", "99999999999999999999", ";",
      ";1H", "?", "C", "H", "m", "=", ">", "\x07", "\r", "\n", "\r\n", "a", " ", "\\", "\xc3\xa9", "\xe2\x82\xac",
      "\xf0\x9f\x98\x80", "\xe2", "\x82", "\xff"};
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; i++) {
    std::string s;
    for (size_t n = rng() % 40; n > 0; n--) s += tokens[rng() % tokens.size()];
    std::vector<size_t> at;
    for (size_t k = 1; k < s.size(); k++)
      if (rng() % 4 == 0) at.push_back(k);
    std::string want = cleanOutput(s);
    ASSERT_EQ(stream({s}), want) << testing::PrintToString(s);
    ASSERT_EQ(stream(cut(s, at)), want) << testing::PrintToString(s);
  }
}

// Each piece given out ends with a whole character: the first bytes of one wait for the rest.
TEST(Cleaner, HoldsBackACharacterCutShort) {
  term::Cleaner c;
  EXPECT_EQ(c.feed("caf\xc3"), "caf");
  EXPECT_EQ(c.feed("\xa9 \xf0\x9f"), "\xc3\xa9 ");
  EXPECT_EQ(c.feed("\x98"), "");
  EXPECT_EQ(c.feed("\x80!\xe2"), "\xf0\x9f\x98\x80!");
  EXPECT_EQ(c.flush(), "\xe2");  // the end of the stream: given out as it is
}

// A sequence still open after maxHeld bytes is given up as text, at the same place for every cut,
// and what the cleaner holds back never grows past a few times that; a window title within the
// bound is removed as usual.
TEST(Cleaner, OpenSequencesAreBounded) {
  const size_t held = term::Cleaner::maxHeld;
  std::string title = E + "]0;" + std::string(held - 10, 't') + "\x07";
  EXPECT_EQ(stream({"a" + title + "b"}), "ab");
  std::string endless = "a" + E + "]0;" + std::string(held + 10, 't') + "\x07" + "b";
  EXPECT_EQ(cleanOutput(endless), "ab");  // cleanOutput alone runs to the BEL, however far
  EXPECT_EQ(stream({endless}), endless);
  for (size_t k : {size_t(1), size_t(2), size_t(3), held - 1, held, held + 1, held + 5, endless.size() - 2})
    EXPECT_EQ(stream(cut(endless, {k})), endless) << "cut at " << k;

  term::Cleaner c;
  std::string in = E + "]" + E + "[12;" + E + "[";  // open sequences that come out unchanged
  size_t fed = 0, out = 0;
  for (int i = 0; i < 20000; i++) {
    fed += in.size();
    out += c.feed(in).size();
    ASSERT_LE(fed - out, 5 * held) << "after " << fed << " bytes";
  }
}
