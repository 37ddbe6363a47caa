// The work screen: the current step, the progress bar with its moving sweep, the time so far, and
// on demand the last lines of the setup's output.
#include <algorithm>
#include <chrono>

#include "app/app.h"
#include "core/elapsed.h"

namespace {
constexpr Color outPanel = hex(0x0a0c11);
}

void App::drawWork(Frame& dst) {
  text(dst, "Building your recomp", 36, 120, 24, 1, ink);

  // A progress line may carry megabytes of text: only its ends are copied into the label.
  std::string label = keepEnds(stepText, 16 << 10);
  if (steps > 0) label = strf("Step %lld of %lld:  ", (long long)step, (long long)steps) + label;
  text(dst, fit(label, 16, 0, 828), 36, 162, 16, 0, ink);

  // The fill shows the steps already finished, with a floor so the bar never looks empty. A
  // progress line may carry any number ([9223372036854775807/1] made the fill 7.6e21 pixels
  // wide): a step past the count fills the whole track and no more.
  double frac = 0.02;
  if (steps > 0) frac = std::clamp(double(step - 1) / double(steps), 0.02, 1.0);
  double bw = frac * 828;
  round(dst, 36, 196, 828, 14, 7, panel);
  round(dst, 36, 196, bw, 14, 7, accent);
  // Crosses the fill every 90 ticks (3 seconds) from its left end; it may run past the fill's end.
  double sweep = 36 + double(frame % 90) / 90 * bw;
  round(dst, sweep, 196, std::min(60.0, bw), 14, 7, lighten(accent, 50));

  auto el = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - start).count();
  text(dst, elapsed(int64_t(el)) + " so far. The first build is long; you can leave it running.", 36, 222, 14, 0, dim);

  if (details) {
    round(dst, 36, 256, 828, 250, 8, outPanel);
    size_t first = lines.size() > 14 ? lines.size() - 14 : 0;
    for (size_t i = 0; first + i < lines.size(); i++)
      text(dst, fit(lines[first + i], 12, 2, 796), 52, 268 + 16.5 * double(i), 12, 2, dim);
  }

  button(dst, 36, 518, 160, 40, details ? "Hide details" : "Show details", false, true,
         [this] { details = !details; }, "details");
  button(dst, 704, 518, 160, 40, "Cancel", false, true, [this] { cancel(); }, "cancel");
}
