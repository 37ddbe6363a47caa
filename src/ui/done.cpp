// The done screen: one play button per built program, desktop shortcuts, the build folder, the
// way back to a rebuild (or to an update when the last build was of another version), and "Add to
// Steam" where Steam is installed. Past four play buttons the column scrolls (PlayColumn): clipped
// above the hint line, with a scroll bar.
#include <algorithm>
#include <vector>

#include "ui/column.h"
#include "ui/screens.h"

void drawDone(Painter& p, Frame& dst, const DoneView& v) {
  p.text(dst, "Ready to play", contentLeft, 120, 24, FontKind::bold, ink);
  // The build that ran: a build root chosen while it ran is for the next one.
  p.text(dst, v.doneText, contentLeft, 156, 14, FontKind::regular, dim);

  const std::vector<std::shared_ptr<const std::string>>& plays = *v.plays;
  const std::vector<std::string>& labels = *v.playLabels;
  const std::vector<Action>& actions = *v.playActions;
  const PlayColumn col{plays.size()};
  if (!col.scrolls()) {
    for (size_t i = 0; i < plays.size(); i++)
      p.button(dst, contentLeft, col.y(i, 0), 420, 58, labels[i], true, true, actions[i], ButtonId(plays[i]));
  } else {
    // Only the buttons in view are drawn, a build may leave thousands. The keyboard reaches the
    // others through hits that take no click (PlayColumn::reveal brings each into view as it
    // takes the focus): the first and the last, the one on either side of the view, and the
    // focused one (which the wheel may have scrolled away) with its neighbours. So Tab and
    // Shift+Tab walk all of them in order, and Return still runs the focused one.
    const double s = col.clamp(*v.scroll);
    const size_t first = col.first(s), last = col.last(s), n = plays.size();
    std::vector<size_t> order{0, n - 1};
    for (size_t i = first > 0 ? first - 1 : 0; i <= std::min(last + 1, n - 1); i++) order.push_back(i);
    if (p.focus.path()) {
      auto it = std::find(plays.begin(), plays.end(), p.focus.path());
      if (it != plays.end()) {
        size_t f = size_t(it - plays.begin());
        for (size_t i = f > 0 ? f - 1 : 0; i <= std::min(f + 1, n - 1); i++) order.push_back(i);
      }
    }
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());

    p.clip(dst, 0, PlayColumn::viewTop, designWidth, PlayColumn::viewBottom - PlayColumn::viewTop);
    for (size_t i : order) {
      Action show = [scroll = v.scroll, i, col] { *scroll = col.reveal(i, *scroll); };
      if (i >= first && i <= last) {
        p.button(dst, contentLeft, col.y(i, s), 420, 58, labels[i], true, true, actions[i], ButtonId(plays[i]));
      } else {
        Hit::Rect none{contentLeft, 0, contentLeft, 0};
        // Where it would be drawn: a pad's move reaches it from its neighbour in view.
        const double y = col.y(i, s);
        Hit::Rect place{contentLeft, int64_t(y), contentLeft + 420, int64_t(y + PlayColumn::height)};
        p.nextHits.push_back(Hit{none, actions[i], true, false, ButtonId(plays[i]), nullptr, place});
      }
      p.nextHits.back().show = std::move(show);
    }
    p.unclip(dst);

    // The scroll bar: a track beside the buttons and a thumb as long as the share in view.
    const double trackTop = PlayColumn::top, trackH = PlayColumn::viewBottom - PlayColumn::ring - trackTop;
    const double view = PlayColumn::viewBottom - PlayColumn::viewTop;
    const double thumbH = std::max(24.0, trackH * view / (view + col.most()));
    p.round(dst, 464, trackTop, 4, trackH, 2, panel);
    p.round(dst, 464, trackTop + (trackH - thumbH) * s / col.most(), 4, thumbH, 2, dim);
  }

  p.button(dst, 614, 196, 250, 42, "Add shortcuts to the desktop", false, true, v.desktop, "desktop");
  p.button(dst, 614, 250, 250, 42, "Open the build folder", false, true, v.openFolder, "open-folder");
  p.button(dst, 614, 304, 250, 42, v.newer ? "Update to this version" : "Rebuild", false, true, v.rebuild, "rebuild");
  // Below the others, so that none moves when the answer of the check behind it arrives.
  if (v.steam) p.button(dst, 614, 358, 250, 42, "Add to Steam", false, true, v.addToSteam, "steam");

  p.text(dst, "In the game: F11 is fullscreen, F12 changes the scaling.", contentLeft, 506, 14, FontKind::regular, dim);
}
