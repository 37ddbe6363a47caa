// The failure screen: the reason, the last lines of output that carry text, and the ways on: back
// to the start, the build's log, and another try.
#include <algorithm>

#include "ui/screens.h"

namespace {

constexpr Color outPanel = hex(0x0a0c11);

}  // namespace

void drawFail(Painter& p, Frame& dst, const FailView& v) {
  const BuildView& shown = *v.run;
  p.text(dst, "The build stopped", contentLeft, 120, 24, FontKind::bold, bad);

  std::vector<std::string> why = p.wrap(shown.reason, 16, FontKind::regular, contentWidth);
  for (size_t i = 0; i < why.size(); i++) p.text(dst, why[i], contentLeft, 160 + 24 * double(i), 16, FontKind::regular, ink);
  double y = 160 + 24 * double(why.size());

  double top = std::max(y + 8, 220.0);
  // A reason of 15 or more lines leaves no room above the buttons: then there is no panel at all
  // (it would have a negative height) and, since every tail line would start below 490, no tail.
  if (top < 506) {
    p.round(dst, contentLeft, top, contentWidth, 506 - top, 8, outPanel);
    const std::vector<std::string>& t = shown.tail;
    for (size_t i = 0; i < t.size(); i++) {
      double ly = top + 12 + 16.5 * double(i);
      // The newest lines are the ones left out when a long reason pushes the panel down.
      if (ly < 490) p.text(dst, p.fit(t[i], 12, FontKind::mono, 796), 52, ly, 12, FontKind::mono, dim);
    }
  }

  p.button(dst, contentLeft, 518, 160, 40, "Back", false, true, v.back, "back");
  p.nextHits.back().escape = true;  // Escape is "Back" here
  p.button(dst, 208, 518, 160, 40, "Open the log", false, !shown.logPath.empty(), v.openLog, "open-log");
  p.button(dst, 664, 518, 200, 40, "Try again", true, v.canRetry, v.retry, "build");
}
