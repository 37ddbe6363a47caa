// The done screen: one play button per built program, desktop shortcuts, the build folder, and the
// way back to a rebuild (or to an update when the last build was of another commit).
#include "app/app.h"
#include "app/launchers.h"
#include "app/open.h"
#include "config.h"

namespace {
constexpr double windowHeight = 580;  // logical pixels
}

void App::drawDone(Frame& dst) {
  const Derived& d = folderTexts();
  text(dst, "Ready to play", 36, 120, 24, 1, ink);
  // The build that ran: a build root chosen while it ran is for the next one.
  text(dst, d.doneText, 36, 156, 14, 0, dim);

  // Not limited in number: a fifth button already reaches the hint line below. Only those that
  // reach into the window are drawn and take clicks; a build may leave thousands.
  for (size_t i = 0; i < d.plays.size() && 196 + 72 * double(i) < windowHeight; i++)
    button(dst, 36, 196 + 72 * double(i), 420, 58, d.playLabels[i], true, true, [this, p = d.plays[i]] { play(*p); });

  button(dst, 614, 196, 250, 42, "Add shortcuts to the desktop", false, true, [this] { desktop(); });
  // doneDir is read when clicked: a copy per frame would cost as much as the folder is long.
  button(dst, 614, 250, 250, 42, "Open the build folder", false, true, [this] { open(doneDir); });
  bool newer = !st.Built.empty() && st.Built != commit;
  button(dst, 614, 304, 250, 42, newer ? "Update to this version" : "Rebuild", false, true,
         [this] { scr = startScreen; });

  text(dst, "In the game: F11 is fullscreen, F12 changes the scaling.", 36, 506, 14, 0, dim);
}
