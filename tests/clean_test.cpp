// Clean: the four passes over console output, each example of the console's own sequences, and
// the order in which the passes meet.
#include <gtest/gtest.h>

#include <string>

#include "term/term.h"

using term::Clean;

namespace {

struct Case {
  const char* name;
  std::string in;
  std::string want;
};

const std::string E = "\x1b";

}  // namespace

// Each row is one sequence the pseudo console emits, with text around it that must stay intact.
TEST(Clean, Table) {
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
  for (const Case& c : cases) EXPECT_EQ(Clean(c.in), c.want) << c.name;
}

// A sequence split between two blocks is recognised by neither call; its pieces pass through.
TEST(Clean, SplitSequenceIsNotRecognised) {
  std::string whole = "ab" + E + "[38;5;196mcd";
  std::string first = whole.substr(0, 5), second = whole.substr(5);
  EXPECT_EQ(Clean(first), "ab" + E + "[3");
  EXPECT_EQ(Clean(second), "8;5;196mcd");
}

// Binary junk and long inputs: linear work, nothing lost outside the sequences.
TEST(Clean, LongInputs) {
  std::string many;
  for (int i = 0; i < 20000; i++) many += E + "]";  // OSCs without BEL: must not go quadratic
  EXPECT_EQ(Clean(many), many);
  std::string lines;
  for (int i = 0; i < 10000; i++) lines += E + "[32mok" + E + "[0m\r\n";
  std::string want;
  for (int i = 0; i < 10000; i++) want += "ok\n";
  EXPECT_EQ(Clean(lines), want);
}
