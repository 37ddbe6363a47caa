// The painter: the drawing primitives in logical pixels of the 900 × 580 design times the scale,
// the faces they measure and draw with, the frame count, the buttons' hit rectangles of the frame
// being drawn and of the last one, hover and the keyboard focus; the palette and the font kinds.
// UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/color.h"
#include "core/manifest.h"
#include "gfx/fallback.h"
#include "gfx/font.h"
#include "gfx/frame.h"
#include "gfx/window.h"

using Action = std::function<void()>;

// The design every position and size refers to, in logical pixels, and the column that the
// screens' content fills: from its left edge to its right edge, across its width.
inline constexpr int designWidth = 900, designHeight = 580;
inline constexpr int contentLeft = 36, contentWidth = 828, contentRight = 864;

// The three faces of the interface, in the order of builtinFont's kinds.
enum class FontKind : int { regular = 0, bold = 1, mono = 2 };

// A button's identity, which the keyboard focus holds: what it does, never its label (labels can
// repeat) nor its place in the frame (a button that appears above it shifts every place). A fixed
// button's is a short name ("build", "desktop"); a play button's is its launcher's path, shared
// with what the done screen derives from the launchers and compared by that sharing, never by its
// text: a path may be megabytes, and the focus is compared with every button of every frame.
class ButtonId {
 public:
  ButtonId() = default;
  ButtonId(const char* name) : name_(name) {}
  ButtonId(std::string name) : name_(std::move(name)) {}
  explicit ButtonId(std::shared_ptr<const std::string> path) : path_(std::move(path)) {}

  bool empty() const { return !path_ && name_.empty(); }
  void clear() { *this = ButtonId(); }
  // The name, or the launcher's path.
  const std::string& text() const { return path_ ? *path_ : name_; }
  const std::shared_ptr<const std::string>& path() const { return path_; }

  friend bool operator==(const ButtonId& a, const ButtonId& b) {
    return a.path_ == b.path_ && (a.path_ || a.name_ == b.name_);
  }
  // By text, for what is not drawn every frame (tests, a launcher looked up by its path).
  friend bool operator==(const ButtonId& a, const std::string& b) { return a.text() == b; }
  friend bool operator==(const ButtonId& a, const char* b) { return a.text() == b; }
  friend std::ostream& operator<<(std::ostream& o, const ButtonId& id) { return o << id.text(); }

 private:
  std::string name_;
  std::shared_ptr<const std::string> path_;
};

// A clickable rectangle in whole logical pixels (min inclusive, max exclusive) and its action.
// The keyboard reads the two marks: Return (and a pad's A) with no button focused runs the frame's
// first primary button; Escape runs the one marked escape, and so does a pad's B, which must stop
// nothing: only the failure screen's "Back" carries the mark.
struct Hit {
  struct Rect {
    int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool has(int64_t x, int64_t y) const { return minX <= x && x < maxX && minY <= y && y < maxY; }
  } r;
  Action fn;
  bool primary = false;
  bool escape = false;
  ButtonId id = {};
  // For a button that scrolls: brings it into view; run when it takes the focus.
  Action show = nullptr;
  // The button's whole rectangle where it is drawn, before a clip cuts r down (or empties it, for
  // a play button scrolled out of view): what a pad's moves measure from and to. None for a hit
  // made by hand, which r then stands for.
  std::optional<Rect> place = std::nullopt;
};

// The palette.
inline constexpr Color bg = hex(0x10131a), panel = hex(0x1a1f2b), edge = hex(0x2a3142), ink = hex(0xe8eaf0),
                       dim = hex(0x9aa3b5), good = hex(0x4cc38a), warn = hex(0xe5b450), bad = hex(0xff6b6b);
Color lighten(Color c, int d);
// s cut down to its first and last `each` bytes (the last from a character start), for a text
// that must be copied or formatted before it is fitted: fit reads at most 16 / size characters
// per pixel of width at either end, so with 16 KiB a side it cuts the result as it would cut s
// for any width the window has and any text size from 12 up.
std::string keepEnds(std::string_view s, size_t each);

class Painter {
 public:
  // ---- fields ----
  double scale = 1;  // device pixels per logical pixel
  Color accent = defaultAccent;
  std::map<std::pair<int64_t, int>, std::unique_ptr<Face>> faces;
  std::array<FontSource, 3> fontSources;
  // The system's fonts for the characters that fontSources lack, searched at their first need;
  // null (tests of the screens) draws those as the missing-glyph box.
  std::shared_ptr<FontFallback> fallback;
  int64_t frame = 0;  // ticks so far
  std::vector<Hit> hits;      // the last frame's buttons, which the tick's input acts on
  std::vector<Hit> nextHits;  // the buttons of the frame being drawn
  bool hover = false;         // the cursor is over an enabled button of the frame being drawn
  Input input;                // the input of the last tick
  // The keyboard focus, the id of the focused button (Hit::id); empty for none. Tab moves it through
  // the enabled buttons of the last frame in drawing order. The application drops it whenever the
  // screen changes.
  ButtonId focus;
  // Whether the focused button shows its ring (never in screenshot mode).
  bool showFocus = true;
  // During a frame: while set, buttons take clicks and hover only inside this rectangle (the
  // scrolled column of play buttons, whose drawing the frame clips to it too).
  std::optional<Hit::Rect> clipHits;

  // ---- drawing primitives (logical pixels × scale) ----
  Face* face(double size, FontKind kind);
  void text(Frame& dst, std::string_view s, double x, double y, double size, FontKind kind, Color c);
  double width(const std::string& s, double size, FontKind kind);
  std::vector<std::string> wrap(const std::string& s, double size, FontKind kind, double w);
  std::string fit(std::string_view s, double size, FontKind kind, double w);
  void rect(Frame& dst, double x, double y, double w, double h, Color c);
  void round(Frame& dst, double x, double y, double w, double h, double r, Color c);
  void dot(Frame& dst, double x, double y, Color c);
  void card(Frame& dst, double y, double h, const std::string& label);
  // id: the button's identity for the keyboard focus (Hit::id).
  void button(Frame& dst, double x, double y, double w, double h, const std::string& label, bool primary, bool on,
              Action fn, ButtonId id);
  // Until unclip: drawing and the buttons' clicks and hover only inside the rectangle.
  void clip(Frame& dst, double x, double y, double w, double h);
  void unclip(Frame& dst);
};
