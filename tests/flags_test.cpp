// The command line: what each form means, and the exit status and text of the bad ones.
#include <gtest/gtest.h>

#include "app/flags.h"

TEST(Flags, Table) {
  struct {
    std::vector<std::string> args;
    int exit;
    std::string shots;
    bool build;
    const char* says;  // the first line printed, when the program ends here
  } cases[] = {
      {{}, -1, "", false, ""},
      {{"-shots", "out"}, -1, "out", false, ""},
      {{"-shots=out dir"}, -1, "out dir", false, ""},
      {{"--shots", "x", "-build"}, -1, "x", true, ""},
      {{"-build"}, -1, "", true, ""},
      {{"-build=false"}, -1, "", false, ""},
      {{"-build=1", "-shots="}, -1, "", true, ""},
      {{"-build", "extra", "-shots", "x"}, -1, "", true, ""},  // flags end at the first non-flag
      {{"--", "-shots"}, -1, "", false, ""},
      {{"-h"}, 0, "", false, "Usage of prog:"},
      {{"-help"}, 0, "", false, "Usage of prog:"},
      {{"--help"}, 0, "", false, "Usage of prog:"},
      {{"-shots"}, 2, "", false, "flag needs an argument: -shots"},
      {{"-nope"}, 2, "", false, "flag provided but not defined: -nope"},
      {{"-build=maybe"}, 2, "", false, "invalid boolean value \"maybe\" for -build: parse error"},
      {{"---x"}, 2, "", false, "bad flag syntax: ---x"},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    FlagParse r = parseFlags("prog", c.args);
    EXPECT_EQ(r.exit, c.exit) << label;
    if (c.exit < 0) {
      EXPECT_EQ(r.flags.shots, c.shots) << label;
      EXPECT_EQ(r.flags.build, c.build) << label;
    } else {
      EXPECT_EQ(r.text.substr(0, r.text.find('\n')), c.says) << label;
      // Every way out prints the usage of both flags.
      EXPECT_NE(r.text.find("  -build\n    \tstart building at once (the game found or chosen before)\n"),
                std::string::npos)
          << label;
      EXPECT_NE(r.text.find("  -shots string\n    \trender each screen into this folder as a PNG, then quit\n"),
                std::string::npos)
          << label;
    }
  }
}
