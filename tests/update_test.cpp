// The choice of the release to announce from a releases list.
#include <gtest/gtest.h>

#include "core/update.h"

TEST(Newer, FirstPublishedReleaseDecides) {
  const std::string v = "v0.1.0";
  auto rel = [](const char* tag, bool draft = false, const char* url = nullptr) {
    std::string u = url ? url : std::string("https://github.com/o/r/releases/tag/") + tag;
    return std::string("{\"tag_name\":\"") + tag + "\",\"html_url\":\"" + u + "\",\"draft\":" +
           (draft ? "true" : "false") + ",\"body\":\"notes\",\"assets\":[]}";
  };
  struct Case {
    std::string list;
    const char* tag;  // "" for nothing announced
    const char* why;
  } cases[] = {
      {"[" + rel("v0.1.0") + "," + rel("v0.2.0") + "]", "", "the newest is ours; a later entry never counts"},
      {"[" + rel("v0.0.9") + "]", "v0.0.9", "an older tag is announced all the same"},
      {"[" + rel("v0.3.0", true) + "," + rel("v0.2.0") + "]", "v0.2.0", "a draft on top is passed over"},
      {"[" + rel("v0.3.0", true) + "," + rel("v0.1.0") + "]", "", "a draft on top, then our own"},
      {"[" + rel("V0.1.0") + "]", "V0.1.0", "tags compare byte for byte"},
      {"[" + rel("v0.1.0 ") + "]", "v0.1.0 ", "a trailing space differs"},
      {"[]", "", "no releases"},
      {"[" + rel("v1", true) + "]", "", "only drafts"},
      {"not json", "", "a body that is not JSON"},
      {"{\"message\":\"Not Found\"}", "", "an object, not a list"},
      {"[" + rel("v0.2.0") + "", "", "a list cut short"},
      // The page goes to the system's opener: anything but https is never announced.
      {"[" + rel("v0.2.0", false, "http://evil.example/x") + "]", "", "an http page"},
      {"[" + rel("v0.2.0", false, "file:///C:/Windows/System32/calc.exe") + "]", "", "a file page"},
      {"[" + rel("v0.2.0", false, "") + "]", "", "no page"},
      {"[{\"tag_name\":\"v0.2.0\",\"html_url\":\"https://h/p\"}]", "v0.2.0", "no draft key means published"},
  };
  for (const auto& c : cases) {
    auto [tag, url] = newer(c.list, v);
    EXPECT_EQ(tag, c.tag) << c.why;
    if (*c.tag) EXPECT_EQ(url.rfind("https://", 0), 0u) << c.why;
    else EXPECT_EQ(url, "") << c.why;
  }
}
