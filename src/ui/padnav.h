// The game pad's way through the buttons: its D-pad and left stick as moves of the focus towards a
// side (a held one repeating), A and Start as Return, B as Escape; and the button that a move
// reaches. Pure, so that both are tested without a window or a pad. UI thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "gfx/window.h"
#include "ui/painter.h"

// Turns each tick's pad input into keys for App::press.
//
// Repeats go by the time of the tick's input, not by counting ticks: 120 ms is no whole number of
// the loop's 33⅓ ms ticks, and ticks come late on a loaded machine (or behind a long action), where
// a count would stretch every repeat while the player's thumb keeps its own pace. A tick gives at
// most one move, so a stalled loop never bursts moves when it catches up.
class PadNav {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr float deadZone = 0.5f;  // of the stick's full travel, from its centre
  static constexpr std::chrono::milliseconds firstRepeat{400}, repeatEvery{120};

  // The keys of one tick: Enter for A or Start and Escape for B, once per press and never
  // repeated; then Up, Down, Left or Right for a direction pressed now, and again once it has been
  // held for firstRepeat, then every repeatEvery. A direction that changes is a new press.
  std::vector<Key> keys(const PadInput& in, Clock::time_point at);

 private:
  std::optional<Key> held_;  // the direction held at the last tick
  Clock::time_point due_;    // when it repeats next
};

// The direction the pad points in: the D-pad's, else the left stick's when it leans beyond the
// dead zone (measured from the centre, whatever the angle). Of a diagonal the vertical part wins
// (the screens' buttons stand in columns); opposite sides of the D-pad together cancel.
std::optional<Key> padDirection(const PadInput& in);

// The button that a move of the focus from hits[from] towards side d (Key::Up … Key::Right)
// reaches: of the buttons whose centre lies within 45° of d as seen from the centre of hits[from]
// (45° itself included), the nearest by the distance between centres; of those equally near, the
// one nearest to the line from that centre along d, then the one drawn first. -1 when none lies
// that way. Centres are those of the buttons' whole rectangles as drawn (Hit::place), also of play
// buttons scrolled out of view, whose hits take no click.
int towards(const std::vector<Hit>& hits, size_t from, Key d);
