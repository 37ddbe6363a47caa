// The drawing primitives of the window, in logical pixels of the 900 × 580 design times scale: the
// face cache, text, measuring, wrapping and middle-cutting of text, rectangles, rounded
// rectangles, dots, cards and buttons (which collect the frame's hit rectangles and hover).
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "ui/painter.h"
#include "base/utf8.h"

namespace {

// White space as the word splitting of wrap sees it: ASCII spaces and the Unicode spaces.
bool isSpace(char32_t c) {
  switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

// The words of a paragraph: the runs between white space.
std::vector<std::string> words(std::string_view p) {
  std::vector<std::string> out;
  std::string cur;
  bool in = false;
  for (size_t i = 0; i < p.size();) {
    size_t at = i;
    char32_t c = nextRune(p, i);
    if (isSpace(c)) {
      if (in) out.push_back(std::move(cur));
      cur.clear();
      in = false;
    } else {
      cur.append(p.substr(at, i - at));
      in = true;
    }
  }
  if (in) out.push_back(std::move(cur));
  return out;
}

const std::string ellipsis = " \u2026 ";

// A device coordinate for the frame: a float, with values beyond any screen clamped first (a
// double past a float's range has no float to become). NaN stays NaN; the canvas skips it.
float dev(double v) {
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  return float(std::clamp(v, -1e30, 1e30));
}

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A character start at or a little before byte i, where decoding s from its first byte would
// also start one: a byte that is no continuation byte always starts a character, and so does a
// continuation byte after three others (no character is longer than four bytes).
size_t charStart(std::string_view s, size_t i) {
  size_t q = i;
  for (int back = 0; back < 3 && q > 0 && continuation(s[q]); back++) q--;
  return !continuation(s[q]) || q == 0 ? q : i;
}

}  // namespace

Color lighten(Color c, int d) {
  auto up = [d](uint8_t v) { return uint8_t(std::clamp(int(v) + d, 0, 255)); };
  return Color{up(c.r), up(c.g), up(c.b), 255};
}

Face* Painter::face(double size, FontKind kind) {
  std::pair<int64_t, int> key{int64_t(4 * scale * size), int(kind)};
  auto it = faces.find(key);
  if (it != faces.end()) return it->second.get();
  auto f = std::make_unique<Face>(fontSources[size_t(kind)], scale * size, fallback);
  Face* p = f.get();
  faces.emplace(key, std::move(f));
  return p;
}

void Painter::text(Frame& dst, std::string_view s, double x, double y, double size, FontKind kind, Color c) {
  if (s.empty()) return;
  dst.text(face(size, kind), std::string(s), dev(x * scale), dev(y * scale), c);
}

double Painter::width(const std::string& s, double size, FontKind kind) { return face(size, kind)->measure(s) / scale; }

std::vector<std::string> Painter::wrap(const std::string& s, double size, FontKind kind, double w) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    size_t nl = s.find('\n', from);
    std::string_view para = std::string_view(s).substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    std::string line;
    for (std::string& word : words(para)) {
      if (line.empty()) {
        line = std::move(word);
        continue;
      }
      // The first word of a line is never measured: a word wider than w stands alone, whole.
      if (width(line + " " + word, size, kind) > w) {
        out.push_back(std::move(line));
        line = std::move(word);
      } else {
        line += " ";
        line += word;
      }
    }
    out.push_back(std::move(line));
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  return out;
}

// Cuts s in the middle, keeping h characters at each end, until it fits: first h = L / 4, then
// h falls by one every second step, never below 2. So the result is the cut with the largest such
// h that fits, or the one with h = 2. Only the ends that can be shown are read: characters from
// the start until they alone are wider than w (a cut that keeps that many cannot fit, since no
// character narrows the text), at most as many from the end, and the length L only when the text
// is short enough for L / 4 to matter. Each candidate's width is estimated from the widths of its
// two ends; only one within a hair of w is built and measured for real.
std::string Painter::fit(std::string_view s, double size, FontKind kind, double w) {
  Face* f = face(size, kind);
  // Apart from zero-width marks and the rare hair-thin glyph, no character of the built-in fonts
  // is narrower than a sixteenth of the size, so no more than this many from either end can
  // show; a text that begins with more narrower characters than that is cut as too wide.
  const double most = 16 * w / size + 2;
  const size_t cap = most >= 1e6 ? 1000000 : most > 2 ? size_t(most) : 2;
  // The usual case, a short text that fits, costs one measure.
  if (s.size() <= 4 * cap && f->measure(s) / scale <= w) return std::string(s);

  // head[j] is character j; headW[j] the width of the first j characters, summed as measure sums.
  std::vector<char32_t> head;
  std::vector<double> headW{0};
  size_t i = 0;
  double pen = 0;
  while (i < s.size() && head.size() <= cap && !(head.size() >= 3 && pen / scale > w)) {
    char32_t c = nextRune(s, i);
    if (!head.empty()) pen += f->kern(head.back(), c);
    pen += f->advance(c);
    head.push_back(c);
    headW.push_back(pen);
  }

  size_t top;  // the first h to try
  std::vector<char32_t> tail;
  if (i == s.size()) {
    // The whole text was read: it is no longer than cap + 1 characters.
    size_t L = head.size();
    if (L <= 9 || pen / scale <= w) return std::string(s);
    top = L / 4;
    tail.assign(head.end() - std::ptrdiff_t(top), head.end());
  } else {
    // More follows, so the text does not fit, and no cut keeps all of head.
    size_t longest = head.size() - 1;
    size_t quarter = longest;  // L / 4, or anything from longest up when L is larger still
    if (s.size() < 16 * (longest + 1)) {  // otherwise L >= s.size() / 4 >= 4 (longest + 1)
      size_t L = head.size();
      for (size_t j = i; j < s.size(); L++) nextRune(s, j);
      if (L <= 9) return std::string(s);
      quarter = L / 4;
    }
    top = std::max<size_t>(2, std::min(quarter, longest));
    // The last top characters, decoded from a character start at least 4 × top bytes back.
    size_t from = s.size() > 4 * top ? charStart(s, s.size() - 4 * top) : 0;
    for (size_t j = from; j < s.size();) tail.push_back(nextRune(s, j));
    tail.erase(tail.begin(), tail.end() - std::ptrdiff_t(top));
  }

  // tailW[h] is the width of the last h characters.
  std::vector<double> tailW(top + 1, 0);
  for (size_t h = 1; h <= top; h++) {
    char32_t c = tail[top - h];
    tailW[h] = tailW[h - 1] + f->advance(c) + (h > 1 ? f->kern(c, tail[top - h + 1]) : 0);
  }
  const double ell = f->measure(ellipsis);
  auto build = [&](size_t h) {
    std::string out;
    for (size_t j = 0; j < h; j++) appendRune(out, head[j]);
    out += ellipsis;
    for (size_t j = top - h; j < top; j++) appendRune(out, tail[j]);
    return out;
  };
  for (size_t h = top;; h--) {
    double est = headW[h] + f->kern(head[h - 1], ' ') + ell + f->kern(' ', tail[top - h]) + tailW[h];
    if (h > 2 && est / scale > w + 1e-6) continue;
    std::string out = build(h);
    if (h == 2 || width(out, size, kind) <= w) return out;
  }
}

std::string keepEnds(std::string_view s, size_t each) {
  if (s.size() <= 2 * each) return std::string(s);
  std::string out(s.substr(0, each));
  out.append(s.substr(charStart(s, s.size() - each)));
  return out;
}

void Painter::rect(Frame& dst, double x, double y, double w, double h, Color c) {
  dst.rect(dev(x * scale), dev(y * scale), dev(w * scale), dev(h * scale), c);
}

void Painter::round(Frame& dst, double x, double y, double w, double h, double r, Color c) {
  double q = std::min({r, h / 2, w / 2});
  rect(dst, x + q, y, w - 2 * q, h, c);
  rect(dst, x, y + q, w, h - 2 * q, c);
  float kr = dev(q * scale);
  dst.circle(dev((x + q) * scale), dev((y + q) * scale), kr, c);
  dst.circle(dev((x + w - q) * scale), dev((y + q) * scale), kr, c);
  dst.circle(dev((x + q) * scale), dev((y + h - q) * scale), kr, c);
  dst.circle(dev((x + w - q) * scale), dev((y + h - q) * scale), kr, c);
}

void Painter::dot(Frame& dst, double x, double y, Color c) { dst.circle(dev(x * scale), dev(y * scale), dev(5 * scale), c); }

void Painter::card(Frame& dst, double y, double h, const std::string& label) {
  round(dst, contentLeft, y, contentWidth, h, 10, panel);
  text(dst, label, 56, y + 16, 12, FontKind::bold, dim);
}

void Painter::button(Frame& dst, double x, double y, double w, double h, const std::string& label, bool primary, bool on,
                 Action fn, ButtonId id) {
  Color fillC = primary ? accent : edge;
  Color labelC = primary ? rgb(255, 255, 255) : ink;

  Hit::Rect r{int64_t(x), int64_t(y), int64_t(x + w), int64_t(y + h)};
  if (r.minX > r.maxX) std::swap(r.minX, r.maxX);
  if (r.minY > r.maxY) std::swap(r.minY, r.maxY);
  const Hit::Rect whole = r;
  if (clipHits) {
    // Only the part inside the clip takes clicks; a button wholly outside it none.
    r.minX = std::clamp(r.minX, clipHits->minX, clipHits->maxX);
    r.maxX = std::clamp(r.maxX, r.minX, clipHits->maxX);
    r.minY = std::clamp(r.minY, clipHits->minY, clipHits->maxY);
    r.maxY = std::clamp(r.maxY, r.minY, clipHits->maxY);
  }
  // The cursor the way the click dispatch sees it: whole device pixels over the scale, truncated.
  bool over = r.has(int64_t(double(input.x) / scale), int64_t(double(input.y) / scale));

  // The keyboard focus (never in screenshot mode): the fill of a button under the cursor and a
  // ring of 2 pixels in the accent just outside the rounded outline.
  bool focused = on && showFocus && !focus.empty() && focus == id;
  if (!on) {
    fillC = panel;
    labelC = dim;
  } else {
    if (over) hover = true;
    if (over || focused) fillC = lighten(fillC, 24);
  }
  if (focused) {
    // The ring: the rounded outline grown by 2 on every side (corners 2 wider, same centres),
    // drawn first so that the button covers all of it but the ring itself.
    double q = std::min({8.0, h / 2, w / 2});
    round(dst, x - 2, y - 2, w + 4, h + 4, q + 2, accent);
  }
  round(dst, x, y, w, h, 8, fillC);

  double size = h >= 50 ? 18 : 15;
  FontKind kind = primary ? FontKind::bold : FontKind::regular;
  double tw = width(label, size, kind);
  text(dst, label, x + (w - tw) / 2, y + (h - 1.25 * size) / 2, size, kind, labelC);

  if (on) nextHits.push_back(Hit{r, std::move(fn), primary, false, std::move(id), nullptr, whole});
}

void Painter::clip(Frame& dst, double x, double y, double w, double h) {
  dst.clip(dev(x * scale), dev(y * scale), dev(w * scale), dev(h * scale));
  clipHits = Hit::Rect{int64_t(x), int64_t(y), int64_t(x + w), int64_t(y + h)};
}

void Painter::unclip(Frame& dst) {
  dst.unclip();
  clipHits.reset();
}
