// The game pad's keys (PadNav, padDirection) and the button that a move of the focus reaches
// (towards).
#include "ui/padnav.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <tuple>

namespace {

// The D-pad's direction among bits: of a diagonal the vertical part; none for no side or for
// opposite sides together.
std::optional<Key> dpad(uint8_t bits) {
  int dx = int((bits & padRight) != 0) - int((bits & padLeft) != 0);
  int dy = int((bits & padDown) != 0) - int((bits & padUp) != 0);
  if (dy != 0) return dy > 0 ? Key::Down : Key::Up;
  if (dx != 0) return dx > 0 ? Key::Right : Key::Left;
  return std::nullopt;
}

}  // namespace

std::optional<Key> padDirection(const PadInput& in) {
  if (auto d = dpad(in.held)) return d;
  double x = in.x, y = in.y;
  // Strictly beyond the dead zone; a NaN from a broken report is no direction.
  if (!(x * x + y * y > double(PadNav::deadZone) * double(PadNav::deadZone))) return std::nullopt;
  if (std::fabs(y) >= std::fabs(x)) return y > 0 ? Key::Down : Key::Up;
  return x > 0 ? Key::Right : Key::Left;
}

std::vector<Key> PadNav::keys(const PadInput& in, Clock::time_point at) {
  std::vector<Key> out;
  // The buttons first: they act on what the player saw, before a move of this same tick.
  if (in.pressed & (padA | padStart)) out.push_back(Key::Enter);
  if (in.pressed & padB) out.push_back(Key::Escape);

  std::optional<Key> d = padDirection(in);
  std::optional<Key> tapped = dpad(in.pressed);
  // Held now and pressed since the last tick: let go and pressed again in between, a new press.
  bool again = d && tapped == d;
  if (!d) {
    held_.reset();
    if (tapped) out.push_back(*tapped);  // pressed and let go between two ticks: one move
  } else if (d != held_ || again) {
    held_ = d;
    out.push_back(*d);
    due_ = at + firstRepeat;
  } else if (d && at >= due_) {
    out.push_back(*d);
    due_ += repeatEvery;
    if (due_ <= at) due_ = at + repeatEvery;  // after a stall: on from now, no catching up
  }
  return out;
}

int towards(const std::vector<Hit>& hits, size_t from, Key d) {
  if (from >= hits.size()) return -1;
  // Centres doubled (the sums of the edges), so that everything below stays in whole numbers.
  auto centre = [](const Hit& h) {
    const Hit::Rect& r = h.place ? *h.place : h.r;
    return std::pair<int64_t, int64_t>{r.minX + r.maxX, r.minY + r.maxY};
  };
  int ax = 0, ay = 0;  // the unit step towards d
  switch (d) {
    case Key::Up: ay = -1; break;
    case Key::Down: ay = 1; break;
    case Key::Left: ax = -1; break;
    case Key::Right: ax = 1; break;
    default: return -1;
  }
  const auto [fx, fy] = centre(hits[from]);
  int best = -1;
  std::tuple<double, int64_t> bestKey;
  for (size_t i = 0; i < hits.size(); i++) {
    if (i == from) continue;
    const auto [cx, cy] = centre(hits[i]);
    const int64_t dx = cx - fx, dy = cy - fy;
    const int64_t along = dx * ax + dy * ay;
    const int64_t across = std::llabs(dx * ay - dy * ax);
    // Within 45° of d: ahead, and no further to the side than ahead.
    if (along <= 0 || across > along) continue;
    // Exact in a double for any centre below 2^25 logical pixels.
    std::tuple<double, int64_t> key{double(along) * double(along) + double(across) * double(across), across};
    if (best < 0 || key < bestKey) {
      best = int(i);
      bestKey = key;
    }
  }
  return best;
}
