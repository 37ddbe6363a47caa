// The work screen: the current step, the progress bar with its moving sweep, the time so far, and
// on demand the last lines of the setup's output.
#include <algorithm>
#include <chrono>

#include "base/error.h"
#include "core/elapsed.h"
#include "ui/screens.h"

namespace {
constexpr Color outPanel = hex(0x0a0c11);
}

void drawWork(Painter& p, Frame& dst, const WorkView& v) {
  const BuildView& shown = *v.run;
  p.text(dst, "Building your recomp", contentLeft, 120, 24, FontKind::bold, ink);

  // A progress line may carry megabytes of text: only its ends are copied into the label.
  std::string label = keepEnds(shown.stepText, 16 << 10);
  if (shown.steps > 0)
    label = strf("Step %lld of %lld:  ", (long long)shown.step, (long long)shown.steps) + label;
  p.text(dst, p.fit(label, 16, FontKind::regular, contentWidth), contentLeft, 162, 16, FontKind::regular, ink);

  // The fill shows the steps already finished, with a floor so the bar never looks empty. A
  // progress line may carry any number ([9223372036854775807/1] made the fill 7.6e21 pixels
  // wide): a step past the count fills the whole track and no more.
  double frac = 0.02;
  if (shown.steps > 0) frac = std::clamp(double(shown.step - 1) / double(shown.steps), 0.02, 1.0);
  double bw = frac * contentWidth;
  p.round(dst, contentLeft, 196, contentWidth, 14, 7, panel);
  p.round(dst, contentLeft, 196, bw, 14, 7, p.accent);
  // Crosses the fill every 90 ticks (3 seconds) from its left end; it may run past the fill's end.
  double sweep = contentLeft + double(p.frame % 90) / 90 * bw;
  p.round(dst, sweep, 196, std::min(60.0, bw), 14, 7, lighten(p.accent, 50));

  auto el = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - shown.start).count();
  p.text(dst, elapsed(int64_t(el)) + " so far. The first build is long; you can leave it running.", contentLeft, 222, 14,
         FontKind::regular, dim);

  if (v.details) {
    p.round(dst, contentLeft, 256, contentWidth, 250, 8, outPanel);
    const std::vector<std::string>& last = shown.lastLines;
    for (size_t i = 0; i < last.size(); i++)
      p.text(dst, p.fit(last[i], 12, FontKind::mono, 796), 52, 268 + 16.5 * double(i), 12, FontKind::mono, dim);
  }

  p.button(dst, contentLeft, 518, 160, 40, v.details ? "Hide details" : "Show details", false, true, v.toggleDetails,
           "details");
  p.button(dst, 704, 518, 160, 40, "Cancel", false, true, v.cancel, "cancel");
}
