// Windows of programs under test on X11: found with xwininfo (xdotool's name search misses
// windows whose name is typed UTF-8), keys sent with xdotool.
#include "support/ui.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dirs.h"

bool haveDisplay() {
  return !getEnv("DISPLAY").empty() && std::system("command -v xdotool >/dev/null && command -v xwininfo >/dev/null") == 0;
}

static std::string findWindow(const std::string& title) {
  FILE* p = popen("xwininfo -root -tree 2>/dev/null", "r");
  if (!p) return "";
  std::string want = "\"" + title + "\":";
  char line[1024];
  std::string id;
  while (std::fgets(line, sizeof line, p)) {
    std::string s = line;
    if (id.empty() && s.find(want) != std::string::npos) {
      size_t at = s.find("0x");
      if (at != std::string::npos) id = s.substr(at, s.find(' ', at) - at);
    }
  }
  pclose(p);
  return id;
}

bool answerMessageBox(const std::string& caption, long long pid) {
  (void)pid;  // the boxes of these tests come from one program at a time on X11
  std::string id = findWindow(caption);
  if (id.empty()) return false;
  // Return presses the box's default button.
  return std::system(("xdotool key --window " + id + " Return >/dev/null 2>&1").c_str()) == 0;
}
