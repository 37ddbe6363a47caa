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
  text(dst, "Ready to play", 36, 120, 24, 1, ink);
  std::string folder = repoDir();
  text(dst, fit("Built in " + folder, 14, 0, 828), 36, 156, 14, 0, dim);

  // Not limited in number: a fifth button already reaches the hint line below. Only those that
  // reach into the window are drawn and take clicks; a build may leave thousands.
  for (size_t i = 0; i < launchers.size() && 196 + 72 * double(i) < windowHeight; i++) {
    const std::string& p = launchers[i];
    button(dst, 36, 196 + 72 * double(i), 420, 58, playLabel(p), true, true, [this, p] { play(p); });
  }

  button(dst, 614, 196, 250, 42, "Add shortcuts to the desktop", false, true, [this] { desktop(); });
  button(dst, 614, 250, 250, 42, "Open the build folder", false, true, [folder] { open(folder); });
  bool newer = !st.Built.empty() && st.Built != commit;
  button(dst, 614, 304, 250, 42, newer ? "Update to this version" : "Rebuild", false, true,
         [this] { scr = startScreen; });

  text(dst, "In the game: F11 is fullscreen, F12 changes the scaling.", 36, 506, 14, 0, dim);
}
