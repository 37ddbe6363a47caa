// Repainting only what changed. Two frames are matched operation by operation (an operation
// together with the clip in force for it); the pixels that an unmatched operation of either frame
// can touch are painted again by replaying the whole new frame clipped to them. Any pixel outside
// those boxes is touched by the same matched operations, in the same order, in both frames, and
// every canvas operation computes a pixel from the pixel and the operation alone (a clip decides
// only which pixels are touched), so it already holds the new frame's value.
#include "gfx/repaint.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gfx/canvas.h"
#include "gfx/font.h"

namespace {

// Boxes whose union wastes no more than this many pixels over their own areas are painted as
// one: every box replays the frame's operations once, so a few larger boxes beat many small ones.
constexpr int64_t mergeSlack = 64 * 64;
// More boxes than this are merged, least waste first.
constexpr size_t mostBoxes = 8;
// Frames of different lengths are matched by their longest common run of operations while the
// table for it stays this small; beyond it every operation between the common start and end
// counts as changed.
constexpr size_t mostCells = size_t(1) << 16;

// Whole pixels [lo, hi) along one axis of extent n for the span [a, b), held to the canvas while
// still a double (a float's range is far beyond an int's).
std::pair<int, int> pixels(double a, double b, int n) {
  double lo = std::clamp(std::floor(a), 0.0, double(n));
  double hi = std::clamp(std::ceil(b), 0.0, double(n));
  return {int(lo), int(hi)};
}

PixelBox spanBox(double x0, double y0, double x1, double y1, int w, int h) {
  auto [px0, px1] = pixels(x0, x1, w);
  auto [py0, py1] = pixels(y0, y1, h);
  return PixelBox{px0, py0, px1, py1};
}

// What op may touch on a w × h canvas with the clip in force (within the canvas).
PixelBox inkOf(const Op& op, const PixelBox& clip, int w, int h) {
  PixelBox b;
  switch (op.kind) {
    case Op::Fill: return PixelBox{0, 0, w, h};  // a fill ignores the clip
    case Op::Clip: return PixelBox{};
    case Op::Rect: {
      // As Canvas::rect: exact area coverage, so nothing beyond the pixels the box reaches into.
      double x0 = op.x, y0 = op.y, x1 = double(op.x) + op.w, y1 = double(op.y) + op.h;
      if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || op.c.a == 0)
        return PixelBox{};
      if (x1 < x0) std::swap(x0, x1);
      if (y1 < y0) std::swap(y0, y1);
      b = spanBox(x0, y0, x1, y1, w, h);
      break;
    }
    case Op::Circle: {
      double cx = op.x, cy = op.y, r = op.w;
      if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || r <= 0 || op.c.a == 0) return PixelBox{};
      // A pixel more on each side: the chords come from square roots, which may round past r.
      b = spanBox(cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, w, h);
      break;
    }
    case Op::Text: {
      if (!op.face) return PixelBox{};
      Face::Ink k = op.face->ink(op.s, op.x, op.y, w);
      b = PixelBox{k.x0, k.y0, k.x1, k.y1};
      break;
    }
  }
  return meet(b, clip);
}

bool sameOp(const Op& a, const PixelBox& clipA, const Op& b, const PixelBox& clipB) {
  return clipA == clipB && a == b;
}

// Joins boxes that overlap or nearly touch, then the closest pairs until few remain.
void mergeBoxes(std::vector<PixelBox>& v) {
  std::erase_if(v, [](const PixelBox& b) { return b.empty(); });
  for (bool again = true; again;) {
    again = false;
    for (size_t i = 0; i < v.size() && !again; i++) {
      for (size_t j = i + 1; j < v.size(); j++) {
        PixelBox u = hull(v[i], v[j]);
        if (u.area() <= v[i].area() + v[j].area() + mergeSlack) {
          v[i] = u;
          v.erase(v.begin() + std::ptrdiff_t(j));
          again = true;
          break;
        }
      }
    }
  }
  while (v.size() > mostBoxes) {
    size_t bi = 0, bj = 1;
    int64_t best = INT64_MAX;
    for (size_t i = 0; i < v.size(); i++) {
      for (size_t j = i + 1; j < v.size(); j++) {
        int64_t waste = hull(v[i], v[j]).area() - v[i].area() - v[j].area();
        if (waste < best) {
          best = waste;
          bi = i;
          bj = j;
        }
      }
    }
    v[bi] = hull(v[bi], v[bj]);
    v.erase(v.begin() + std::ptrdiff_t(bj));
  }
}

}  // namespace

PixelBox meet(const PixelBox& a, const PixelBox& b) {
  PixelBox m{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  return m.empty() ? PixelBox{} : m;
}

PixelBox hull(const PixelBox& a, const PixelBox& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return PixelBox{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

PixelBox clipOf(const Op& clip, int w, int h) {
  if (!(clip.w >= 0 && clip.h >= 0)) return PixelBox{0, 0, w, h};
  // Whole pixels, with coordinates beyond any canvas (or NaN) held to the int range; then held
  // to the canvas as Canvas::clip holds them.
  auto px = [](double v) {
    if (std::isnan(v)) return 0;
    return int(std::clamp(std::round(v), -1e9, 1e9));
  };
  int x0 = std::clamp(px(clip.x), 0, w), y0 = std::clamp(px(clip.y), 0, h);
  int x1 = std::clamp(px(double(clip.x) + clip.w), x0, w), y1 = std::clamp(px(double(clip.y) + clip.h), y0, h);
  return PixelBox{x0, y0, x1, y1};
}

void Repainter::place(const Frame& f, std::vector<Placed>& out, int w, int h, bool inks) {
  out.resize(f.ops.size());
  PixelBox clip{0, 0, w, h};
  for (size_t i = 0; i < f.ops.size(); i++) {
    const Op& op = f.ops[i];
    if (op.kind == Op::Clip) clip = clipOf(op, w, h);
    out[i].clip = clip;
    out[i].ink = inks ? inkOf(op, clip, w, h) : PixelBox{};
  }
}

void Repainter::paintBox(const Frame& f, const std::vector<Placed>& placed, Canvas& dst, const PixelBox& box) const {
  // A frame that does not begin by filling the canvas begins from the transparent black of a
  // new one, whatever the pixels held before.
  if (f.ops.empty() || f.ops[0].kind != Op::Fill) dst.fill(Color{}, box.x0, box.y0, box.x1, box.y1);
  for (size_t i = 0; i < f.ops.size(); i++) {
    const Op& op = f.ops[i];
    if (op.kind == Op::Clip) continue;
    if (op.kind == Op::Fill) {
      dst.fill(op.c, box.x0, box.y0, box.x1, box.y1);
      continue;
    }
    if (!whole_ && meet(placed[i].ink, box).empty()) continue;
    PixelBox c = meet(placed[i].clip, box);
    if (c.empty()) continue;
    dst.clip(c.x0, c.y0, c.x1, c.y1);
    paintOp(op, dst);
  }
  dst.unclip();
}

const std::vector<PixelBox>& Repainter::paint(Frame& f, Canvas& dst) {
  changed_.clear();
  const int w = dst.width(), h = dst.height();
  const bool fresh = !valid_ || w != w_ || h != h_ || f.width() != last_.width() || f.height() != last_.height() ||
                     f.fonts != last_.fonts;
  const bool whole = whole_ || fresh;
  if (!fresh && f == last_) {
    std::swap(last_, f);
    return changed_;
  }
  // The clip in force for each operation; what each may touch comes from the last frame where
  // the operation is matched, and is worked out only for the others.
  place(f, next_, w, h, false);
  if (whole) {
    if (!whole_)
      for (size_t i = 0; i < f.ops.size(); i++) next_[i].ink = inkOf(f.ops[i], next_[i].clip, w, h);
    if (w > 0 && h > 0) changed_.push_back(PixelBox{0, 0, w, h});
  } else {
    const std::vector<Op>& a = last_.ops;
    const std::vector<Op>& b = f.ops;
    const size_t na = a.size(), nb = b.size();
    std::vector<char> keptA(na, 0);
    std::vector<int> from(nb, -1);  // the matched operation of the last frame
    auto eq = [&](size_t i, size_t j) { return sameOp(a[i], placed_[i].clip, b[j], next_[j].clip); };
    auto match = [&](size_t i, size_t j) {
      keptA[i] = 1;
      from[j] = int(i);
    };
    size_t p = 0;
    while (p < na && p < nb && eq(p, p)) match(p, p), p++;
    size_t s = 0;
    while (s < na - p && s < nb - p && eq(na - 1 - s, nb - 1 - s)) match(na - 1 - s, nb - 1 - s), s++;
    const size_t ma = na - p - s, mb = nb - p - s;
    if (ma == mb) {
      // The usual change: operations that changed in place (a moving bar, a new time).
      for (size_t k = 0; k < ma; k++)
        if (eq(p + k, p + k)) match(p + k, p + k);
    } else if (ma > 0 && mb > 0 && (ma + 1) * (mb + 1) <= mostCells) {
      // Operations inserted or removed (a panel shown, a notice appearing): the longest common
      // run, from a table of its lengths over the suffixes of both middles.
      table_.assign((ma + 1) * (mb + 1), 0);
      auto at = [&](size_t i, size_t j) -> uint16_t& { return table_[i * (mb + 1) + j]; };
      for (size_t i = ma; i-- > 0;)
        for (size_t j = mb; j-- > 0;)
          at(i, j) = eq(p + i, p + j) ? uint16_t(at(i + 1, j + 1) + 1) : std::max(at(i + 1, j), at(i, j + 1));
      for (size_t i = 0, j = 0; i < ma && j < mb;) {
        if (eq(p + i, p + j)) {
          match(p + i, p + j);
          i++;
          j++;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
          i++;
        } else {
          j++;
        }
      }
    }
    for (size_t i = 0; i < na; i++)
      if (!keptA[i] && !placed_[i].ink.empty()) changed_.push_back(placed_[i].ink);
    for (size_t j = 0; j < nb; j++) {
      if (from[j] >= 0) {
        next_[j].ink = placed_[size_t(from[j])].ink;
        continue;
      }
      next_[j].ink = inkOf(b[j], next_[j].clip, w, h);
      if (!next_[j].ink.empty()) changed_.push_back(next_[j].ink);
    }
    mergeBoxes(changed_);
  }
  for (const PixelBox& box : changed_) paintBox(f, next_, dst, box);
  std::swap(last_, f);
  std::swap(placed_, next_);
  w_ = w;
  h_ = h;
  valid_ = true;
  return changed_;
}
