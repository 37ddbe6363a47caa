// Repainting only what changed: a recorded frame compared with the one painted before it,
// operation by operation, and only the pixels where the two pictures can differ painted again,
// so that a window whose progress bar moves repaints and presents the bar, not the window.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/frame.h"

class Canvas;

// A box of whole device pixels, [x0, x1) × [y0, y1); empty when it holds no pixel.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  int64_t area() const { return empty() ? 0 : int64_t(x1 - x0) * int64_t(y1 - y0); }
  bool operator==(const PixelBox&) const = default;
};

// The common part of two boxes (empty when they do not meet).
PixelBox meet(const PixelBox& a, const PixelBox& b);
// The smallest box that holds both (an empty box adds nothing).
PixelBox hull(const PixelBox& a, const PixelBox& b);

// The pixels that a Clip operation lets the operations after it draw in, on a w × h canvas:
// its box rounded to whole pixels, or the whole canvas when it ends a clip.
PixelBox clipOf(const Op& clip, int w, int h);

// Paints frames onto one canvas that keeps its pixels from one frame to the next (a window's
// surface or image). After each paint the canvas holds exactly what rasterizing the frame whole
// onto a new, transparent canvas of its size gives; only the pixels that can differ from the
// frame painted before are painted again. A changed operation marks the pixels it can touch in
// both frames (its ink: anti-aliased edges and glyph bitmaps included, within its clip), so an
// operation that moved marks its old and its new place.
// A frame's text operations point at faces: they must be alive while that frame is painted and
// while it is the last one (its operations are compared by the face's address, as Frame's
// equality does).
class Repainter {
 public:
  // Paints f onto dst and returns the boxes of dst that changed, for the caller to present:
  // none when f is the frame painted last; the whole canvas for the first frame, after forget(),
  // when the canvas or the frame has another size than the last time, when the frame's system
  // fonts changed, or in whole mode. f's operations move into the painter: f is left holding the
  // frame before (or nothing), to be reset and reused.
  const std::vector<PixelBox>& paint(Frame& f, Canvas& dst);
  // The canvas no longer holds the last frame painted (its pixels were lost or replaced by
  // others): the next paint is whole, even of the same frame.
  void forget() { valid_ = false; }
  // Whether the next paint would change nothing: f is the frame painted last onto pixels that
  // still hold it.
  bool same(const Frame& f) const { return valid_ && f == last_; }
  // Whole mode paints every changed frame whole, as if each were the first: the reference that
  // benchmarks compare partial repainting with.
  void setWhole(bool whole) { whole_ = whole; }
  // The frame painted last.
  const Frame& last() const { return last_; }

 private:
  struct Placed {
    PixelBox ink;   // what the operation may touch, clip and canvas applied
    PixelBox clip;  // where the clip in force lets it draw
  };
  void place(const Frame& f, std::vector<Placed>& out, int w, int h, bool inks);
  void paintBox(const Frame& f, const std::vector<Placed>& placed, Canvas& dst, const PixelBox& box) const;

  Frame last_;
  std::vector<Placed> placed_;  // one per operation of last_
  std::vector<Placed> next_;    // scratch for the frame being painted
  std::vector<PixelBox> changed_;
  std::vector<uint16_t> table_;  // scratch for matching operations
  int w_ = 0, h_ = 0;            // the canvas painted last
  bool valid_ = false;
  bool whole_ = false;
};
