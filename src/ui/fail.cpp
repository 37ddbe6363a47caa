// The failure screen: the reason, the last lines of output that carry text, and the ways on: back
// to the start, the build's log, and another try.
#include <algorithm>

#include "app/app.h"
#include "app/open.h"

namespace {

constexpr Color outPanel = hex(0x0a0c11);

}  // namespace

void App::drawFail(Frame& dst, const BuildView& shown) {
  paint.text(dst, "The build stopped", contentLeft, 120, 24, boldFont, bad);

  std::vector<std::string> why = paint.wrap(shown.reason, 16, regularFont, contentWidth);
  for (size_t i = 0; i < why.size(); i++) paint.text(dst, why[i], contentLeft, 160 + 24 * double(i), 16, regularFont, ink);
  double y = 160 + 24 * double(why.size());

  double top = std::max(y + 8, 220.0);
  // A reason of 15 or more lines leaves no room above the buttons: then there is no panel at all
  // (it would have a negative height) and, since every tail line would start below 490, no tail.
  if (top < 506) {
    paint.round(dst, contentLeft, top, contentWidth, 506 - top, 8, outPanel);
    const std::vector<std::string>& t = shown.tail;
    for (size_t i = 0; i < t.size(); i++) {
      double ly = top + 12 + 16.5 * double(i);
      // The newest lines are the ones left out when a long reason pushes the panel down.
      if (ly < 490) paint.text(dst, paint.fit(t[i], 12, monoFont, 796), 52, ly, 12, monoFont, dim);
    }
  }

  paint.button(dst, contentLeft, 518, 160, 40, "Back", false, true, [this] { showStart(); }, "back");
  paint.nextHits.back().escape = true;  // Escape is "Back" here
  std::string log = shown.logPath;
  paint.button(dst, 208, 518, 160, 40, "Open the log", false, !log.empty(), [log] { openWithSystem(log); }, "open-log");
  // Another try can never work where the manifest has no setup command for this system.
  paint.button(dst, 664, 518, 200, 40, "Try again", true, manifest.noSetup().empty(), [this] { build(); }, "build");
}
