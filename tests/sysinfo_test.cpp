// The system's words for the build log: os-release's values as a shell would read them, and a
// text for this system.
#include <gtest/gtest.h>

#include "base/os.h"
#include "platform/sysinfo.h"
#include "support/procs.h"

TEST(OsRelease, Values) {
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME=Arch\n", "Arch"},
      {"PRETTY_NAME='SteamOS 3.5'\n", "SteamOS 3.5"},
      {"PRETTY_NAME=\"A \\\"quoted\\\" \\$name\\\\\"\n", "A \"quoted\" $name\\"},
      {"# PRETTY_NAME=\"comment\"\nPRETTY_NAME=\"Real\"\n", "Real"},
      {"PRETTY_NAME=\"first\"\nPRETTY_NAME=\"second\"\n", "second"},
      {"  PRETTY_NAME=\"indented\"\r\n", "indented"},
      {"PRETTY_NAME=\"unclosed\n", ""},
      {"PRETTY_NAME=two words\n", ""},
      {"PRETTY_NAME=\"$(reboot)\"\n", ""},
      {"PRETTY_NAME=\"a\tb\"\n", "a?b"},
      {"PRETTY_NAMES=\"no\"\n", ""},
      {"NAME=\"x\"\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(osReleaseValue(c.text, "PRETTY_NAME"), c.want) << c.text;
  EXPECT_EQ(osReleaseValue("PRETTY_NAME=\"" + std::string(1000, 'x') + "\"\n", "PRETTY_NAME"), std::string(200, 'x'));
}

TEST(SystemText, SaysSomething) {
  std::string s = systemText();
  EXPECT_FALSE(s.empty());
  EXPECT_NE(s, "unknown");
  for (char c : s) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << s;
  // The system's name and version, and Wine's where it runs under Wine.
  if (onWindows) {
    EXPECT_EQ(s.rfind("Windows", 0), 0u) << s;
    EXPECT_NE(s.find(" build "), std::string::npos) << s;
    EXPECT_EQ(s.find(", Wine ") != std::string::npos, underWine()) << s;
  } else {
    EXPECT_NE(s.find("Linux "), std::string::npos) << s;
  }
}
