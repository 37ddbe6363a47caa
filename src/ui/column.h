// The done screen's column of play buttons: four fit between the folder line and the hint line;
// past four the buttons scroll inside a view that ends above the hint. Where each button sits for
// a scroll offset, how far the column scrolls, and the offset that shows a given button whole.
// All in logical pixels; pure, so that the wheel (tick) and the drawing (drawDone) agree.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

struct PlayColumn {
  static constexpr double top = 196;     // the first button's top, unscrolled
  static constexpr double pitch = 72;    // from one button's top to the next one's
  static constexpr double height = 58;
  static constexpr size_t fits = 4;      // buttons that never scroll
  // The view the buttons are clipped to when they scroll: below the folder line, above the hint
  // line (506), with room for the focus ring (2 pixels around a button).
  static constexpr double viewTop = 190, viewBottom = 498;
  static constexpr double ring = 2;
  static constexpr double notch = 72;    // one notch of the mouse wheel: one button

  size_t n = 0;  // the number of buttons

  bool scrolls() const { return n > fits; }
  // The largest offset: the last button's ring then ends 2 pixels above the view's bottom.
  double most() const {
    return scrolls() ? top + pitch * double(n - 1) + height + 2 * ring - viewBottom : 0;
  }
  // s held to 0 … most(), in whole pixels (NaN: 0).
  double clamp(double s) const {
    if (std::isnan(s)) return 0;
    return std::round(std::clamp(s, 0.0, most()));
  }
  // Button i's top at offset s.
  double y(size_t i, double s) const { return top + pitch * double(i) - s; }
  // The offset nearest to s (clamped) that shows button i and its ring whole.
  double reveal(size_t i, double s) const {
    double t = y(i, 0);
    s = std::clamp(clamp(s), t + height + ring - viewBottom, t - ring - viewTop);
    return clamp(s);
  }
  // The buttons that reach into the view at offset s: first … last (first > last when none).
  size_t first(double s) const {
    double f = std::floor((viewTop + s - top - height) / pitch) + 1;
    return f <= 0 ? 0 : size_t(f);
  }
  size_t last(double s) const {
    if (n == 0) return 0;
    double l = std::ceil((viewBottom + s - top) / pitch) - 1;
    return l <= 0 ? 0 : std::min(size_t(l), n - 1);
  }
};
