// Draw: the frame shared by all screens (background, header with title, subtitle, version and
// the update notice, footer notice), the dispatch to the screen that screen names, and the call of
// the screenshot saver.
#include <mutex>

#include "app/app.h"
#include "app/open.h"
#include "config.h"

void App::Draw(Frame& dst) {
  // A fresh list, not a cleared one: hits holds the list of the frame before.
  nextHits = std::vector<Hit>();
  hover = false;
  clipHits.reset();
  if (firstFrame == 0) firstFrame = 1;
  if (fallback) dst.fonts = fallback->generation();

  dst.fill(bg);
  rect(dst, 0, 0, 900, 96, hex(0x0b0e14));
  rect(dst, 0, 92, 900, 4, accent);
  text(dst, manifest.Title, 36, 20, 28, 1, ink);
  text(dst, "Recompiled for your computer, from your own copy of the game", 36, 58, 15, 0, dim);
  text(dst, version, 864 - width(version, 13, 2), 26, 13, 2, dim);

  {
    std::lock_guard<std::mutex> lock(mu);
    // The keyboard focus belongs to one screen's buttons, and so does the scroll of the play buttons.
    if (screen != focusScr) {
      focus.clear();
      focusScr = screen;
      doneScroll = 0;
    }
    if (!newTag.empty()) {
      std::string label = newTag + " is out: download";
      double lw = width(label, 15, 0);
      button(dst, 864 - (lw + 32), 50, lw + 32, 30, label, false, true, [this] {
        // Read when clicked: the update check writes it under mu from its own thread.
        std::string url;
        {
          std::lock_guard<std::mutex> l(mu);
          url = newURL;
        }
        openWithSystem(url);
      }, "update");
    }
    switch (screen) {
      case startScreen: drawStart(dst); break;
      case workScreen: drawWork(dst); break;
      case doneScreen: drawDone(dst); break;
      case failScreen: drawFail(dst); break;
      default: break;  // no screen: the frame alone
    }
  }

  if (!msg.empty()) text(dst, fit(msg, 14, 0, 828), 36, 548, 14, 0, warn);
  if (!shots.empty() && frame % 8 == 7) saveShot(dst);
}
