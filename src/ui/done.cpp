// The done screen: one play button per built program, desktop shortcuts, the build folder, and the
// way back to a rebuild (or to an update when the last build was of another commit). Past four
// play buttons the column scrolls (PlayColumn): clipped above the hint line, with a scroll bar.
#include <algorithm>
#include <vector>

#include "app/app.h"
#include "app/column.h"
#include "app/launchers.h"
#include "app/open.h"
#include "config.h"

void App::drawDone(Frame& dst) {
  const Derived& d = folderTexts();
  text(dst, "Ready to play", 36, 120, 24, 1, ink);
  // The build that ran: a build root chosen while it ran is for the next one.
  text(dst, d.doneText, 36, 156, 14, 0, dim);

  const PlayColumn col{launchers.size()};
  auto playOf = [this, &d](size_t i) { return [this, p = d.plays[i]] { play(*p); }; };
  if (!col.scrolls()) {
    for (size_t i = 0; i < launchers.size(); i++)
      button(dst, 36, col.y(i, 0), 420, 58, d.playLabels[i], true, true, playOf(i), ButtonId(d.plays[i]));
  } else {
    // Only the buttons in view are drawn, a build may leave thousands. The keyboard reaches the
    // others through hits that take no click (PlayColumn::reveal brings each into view as it
    // takes the focus): the first and the last, the one on either side of the view, and the
    // focused one (which the wheel may have scrolled away) with its neighbours. So Tab and
    // Shift+Tab walk all of them in order, and Return still runs the focused one.
    const double s = col.clamp(doneScroll);
    const size_t first = col.first(s), last = col.last(s), n = launchers.size();
    std::vector<size_t> order{0, n - 1};
    for (size_t i = first > 0 ? first - 1 : 0; i <= std::min(last + 1, n - 1); i++) order.push_back(i);
    if (focus.path()) {
      auto it = std::find(d.plays.begin(), d.plays.end(), focus.path());
      if (it != d.plays.end()) {
        size_t f = size_t(it - d.plays.begin());
        for (size_t i = f > 0 ? f - 1 : 0; i <= std::min(f + 1, n - 1); i++) order.push_back(i);
      }
    }
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());

    clip(dst, 0, PlayColumn::viewTop, 900, PlayColumn::viewBottom - PlayColumn::viewTop);
    for (size_t i : order) {
      Action show = [this, i, col] { doneScroll = col.reveal(i, doneScroll); };
      if (i >= first && i <= last) {
        button(dst, 36, col.y(i, s), 420, 58, d.playLabels[i], true, true, playOf(i), ButtonId(d.plays[i]));
      } else {
        hit::Rect none{36, 0, 36, 0};
        nextHits.push_back(hit{none, playOf(i), true, false, ButtonId(d.plays[i]), nullptr});
      }
      nextHits.back().show = std::move(show);
    }
    unclip(dst);

    // The scroll bar: a track beside the buttons and a thumb as long as the share in view.
    const double trackTop = PlayColumn::top, trackH = PlayColumn::viewBottom - PlayColumn::ring - trackTop;
    const double view = PlayColumn::viewBottom - PlayColumn::viewTop;
    const double thumbH = std::max(24.0, trackH * view / (view + col.most()));
    round(dst, 464, trackTop, 4, trackH, 2, panel);
    round(dst, 464, trackTop + (trackH - thumbH) * s / col.most(), 4, thumbH, 2, dim);
  }

  button(dst, 614, 196, 250, 42, "Add shortcuts to the desktop", false, true, [this] { desktop(); }, "desktop");
  // doneDir is read when clicked: a copy per frame would cost as much as the folder is long.
  button(dst, 614, 250, 250, 42, "Open the build folder", false, true, [this] { open(doneDir); }, "open-folder");
  bool newer = !st.Built.empty() && st.Built != commit;
  button(dst, 614, 304, 250, 42, newer ? "Update to this version" : "Rebuild", false, true,
         [this] { scr = startScreen; }, "rebuild");

  text(dst, "In the game: F11 is fullscreen, F12 changes the scaling.", 36, 506, 14, 0, dim);
}
