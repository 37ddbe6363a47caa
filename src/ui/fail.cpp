// The failure screen: the reason, the last lines of output that carry text, and the ways on: back
// to the start, the build's log, and another try.
#include <algorithm>
#include <deque>

#include "app/app.h"
#include "app/open.h"
#include "core/unicode.h"

namespace {

constexpr Color outPanel = hex(0x0a0c11);

// At most max of the last lines that hold anything but (Unicode) white space, oldest first, each
// with its trailing spaces removed and its leading ones kept.
std::vector<std::string> tail(const std::deque<std::string>& lines, size_t max) {
  std::vector<std::string> t;
  for (auto it = lines.rbegin(); it != lines.rend() && t.size() < max; ++it) {
    std::string s = *it;
    s.erase(s.find_last_not_of(' ') + 1);
    if (!trimSpace(s).empty()) t.push_back(std::move(s));
  }
  std::reverse(t.begin(), t.end());
  return t;
}

}  // namespace

void App::drawFail(Frame& dst) {
  text(dst, "The build stopped", 36, 120, 24, 1, bad);

  std::vector<std::string> why = wrap(reason, 16, 0, 828);
  for (size_t i = 0; i < why.size(); i++) text(dst, why[i], 36, 160 + 24 * double(i), 16, 0, ink);
  double y = 160 + 24 * double(why.size());

  double top = std::max(y + 8, 220.0);
  // A reason of 15 or more lines leaves no room above the buttons: then there is no panel at all
  // (it would have a negative height) and, since every tail line would start below 490, no tail.
  if (top < 506) {
    round(dst, 36, top, 828, 506 - top, 8, outPanel);
    std::vector<std::string> t = tail(lines, 12);
    for (size_t i = 0; i < t.size(); i++) {
      double ly = top + 12 + 16.5 * double(i);
      // The newest lines are the ones left out when a long reason pushes the panel down.
      if (ly < 490) text(dst, fit(t[i], 12, 2, 796), 52, ly, 12, 2, dim);
    }
  }

  button(dst, 36, 518, 160, 40, "Back", false, true, [this] { screen = startScreen; }, "back");
  nextHits.back().escape = true;  // Escape is "Back" here
  std::string log = logPath;
  button(dst, 208, 518, 160, 40, "Open the log", false, !log.empty(), [log] { openWithSystem(log); }, "open-log");
  // Another try can never work where the manifest has no setup command for this system.
  button(dst, 664, 518, 200, 40, "Try again", true, manifest.noSetup().empty(), [this] { build(); }, "build");
}
