// Draw: the frame shared by all screens (background, header with title, subtitle, version and
// the update notice, footer notice), and the dispatch to the screen that the build run names.
#include <mutex>

#include "app/app.h"
#include "app/open.h"
#include "config.h"

void App::Draw(Frame& dst) {
  // A fresh list, not a cleared one: hits holds the list of the frame before.
  paint.nextHits = std::vector<Hit>();
  paint.hover = false;
  paint.clipHits.reset();
  if (firstFrame == 0) firstFrame = 1;
  if (paint.fallback) dst.fonts = paint.fallback->generation();

  dst.fill(bg);
  paint.rect(dst, 0, 0, designWidth, 96, hex(0x0b0e14));
  paint.rect(dst, 0, 92, designWidth, 4, paint.accent);
  paint.text(dst, manifest.Title, contentLeft, 20, 28, boldFont, ink);
  paint.text(dst, "Recompiled for your computer, from your own copy of the game", contentLeft, 58, 15, regularFont, dim);
  paint.text(dst, version, contentRight - paint.width(version, 13, monoFont), 26, 13, monoFont, dim);

  // What the build run and the update check show, copied once under their locks: no lock is
  // held while the screens measure and draw text.
  const BuildView shown = run.view();
  std::string tag;
  {
    std::lock_guard<std::mutex> lock(update.mu);
    tag = update.tag;
  }
  // The keyboard focus belongs to one screen's buttons, and so does the scroll of the play buttons.
  if (shown.screen != paint.focusScreen) {
    paint.focus.clear();
    paint.focusScreen = shown.screen;
    doneScroll = 0;
  }
  if (!tag.empty()) {
    std::string label = tag + " is out: download";
    double lw = paint.width(label, 15, regularFont);
    paint.button(dst, contentRight - (lw + 32), 50, lw + 32, 30, label, false, true, [this] {
      // Read when clicked: the update check writes it under the notice's lock from its own thread.
      std::string url;
      {
        std::lock_guard<std::mutex> l(update.mu);
        url = update.url;
      }
      openWithSystem(url);
    }, "update");
  }
  switch (shown.screen) {
    case startScreen: drawStart(dst); break;
    case workScreen: drawWork(dst, shown); break;
    case doneScreen: drawDone(dst); break;
    case failScreen: drawFail(dst, shown); break;
    default: break;  // no screen: the frame alone
  }

  if (!msg.empty()) paint.text(dst, paint.fit(msg, 14, regularFont, contentWidth), contentLeft, 548, 14, regularFont, warn);
}
