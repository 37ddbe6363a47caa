// The drawing primitives of the window, in logical pixels of the 900 × 580 design times k: the
// face cache, text, measuring, wrapping and middle-cutting of text, rectangles, rounded
// rectangles, dots, cards and buttons (which collect the frame's hit rectangles and hover).
#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/app.h"
#include "core/utf8.h"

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

}  // namespace

Color lighten(Color c, int d) {
  auto up = [d](uint8_t v) { return uint8_t(std::clamp(int(v) + d, 0, 255)); };
  return Color{up(c.r), up(c.g), up(c.b), 255};
}

Face* App::face(double size, int kind) {
  std::pair<int64_t, int> key{int64_t(4 * k * size), kind};
  auto it = faces.find(key);
  if (it != faces.end()) return it->second.get();
  auto f = std::make_unique<Face>(srcs[size_t(kind)], k * size);
  Face* p = f.get();
  faces.emplace(key, std::move(f));
  return p;
}

void App::text(Frame& dst, const std::string& s, double x, double y, double size, int kind, Color c) {
  if (s.empty()) return;
  dst.text(face(size, kind), s, float(x * k), float(y * k), c);
}

double App::width(const std::string& s, double size, int kind) { return face(size, kind)->measure(s) / k; }

std::vector<std::string> App::wrap(const std::string& s, double size, int kind, double w) {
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
// h falls by one every second step, never below 2. A candidate's width is first computed from
// the pen positions of s (exactly the same sum, up to rounding) so that a long text costs one
// pass instead of one measure per candidate; only candidates within a hair of w are built and
// measured for real.
std::string App::fit(const std::string& s, double size, int kind, double w) {
  std::vector<char32_t> rs;
  for (size_t i = 0; i < s.size();) rs.push_back(nextRune(s, i));
  size_t L = rs.size();
  size_t n = L / 2;
  if (n <= 4 || width(s, size, kind) <= w) return s;

  Face* f = face(size, kind);
  std::vector<double> pen;
  f->pens(s, pen);
  const double ell = f->measure(ellipsis);
  auto build = [&](size_t h) {
    std::string out;
    for (size_t i = 0; i < h; i++) appendRune(out, rs[i]);
    out += ellipsis;
    for (size_t i = L - h; i < L; i++) appendRune(out, rs[i]);
    return out;
  };
  for (;;) {
    size_t h = n / 2;
    n--;
    double est = pen[h] + f->kern(rs[h - 1], ' ') + ell + f->kern(' ', rs[L - h]) +
                 (pen[L] - pen[L - h] - f->kern(rs[L - h - 1], rs[L - h]));
    if (est / k > w + 1e-6) {
      if (n <= 4) return build(h);
      continue;
    }
    std::string out = build(h);
    if (n <= 4 || width(out, size, kind) <= w) return out;
  }
}

void App::rect(Frame& dst, double x, double y, double w, double h, Color c) {
  dst.rect(float(x * k), float(y * k), float(w * k), float(h * k), c);
}

void App::round(Frame& dst, double x, double y, double w, double h, double r, Color c) {
  double q = std::min({r, h / 2, w / 2});
  rect(dst, x + q, y, w - 2 * q, h, c);
  rect(dst, x, y + q, w, h - 2 * q, c);
  float kr = float(q * k);
  dst.circle(float((x + q) * k), float((y + q) * k), kr, c);
  dst.circle(float((x + w - q) * k), float((y + q) * k), kr, c);
  dst.circle(float((x + q) * k), float((y + h - q) * k), kr, c);
  dst.circle(float((x + w - q) * k), float((y + h - q) * k), kr, c);
}

void App::dot(Frame& dst, double x, double y, Color c) { dst.circle(float(x * k), float(y * k), float(5 * k), c); }

void App::card(Frame& dst, double y, double h, const std::string& label) {
  round(dst, 36, y, 828, h, 10, panel);
  text(dst, label, 56, y + 16, 12, 1, dim);
}

void App::button(Frame& dst, double x, double y, double w, double h, const std::string& label, bool primary, bool on,
                 Action fn) {
  Color fillC = primary ? accent : edge;
  Color labelC = primary ? rgb(255, 255, 255) : ink;

  hit::Rect r{int64_t(x), int64_t(y), int64_t(x + w), int64_t(y + h)};
  if (r.minX > r.maxX) std::swap(r.minX, r.maxX);
  if (r.minY > r.maxY) std::swap(r.minY, r.maxY);
  // The cursor the way the click dispatch sees it: whole device pixels over k, truncated.
  bool over = r.has(int64_t(double(in.x) / k), int64_t(double(in.y) / k));

  if (!on) {
    fillC = panel;
    labelC = dim;
  } else if (over) {
    hover = true;
    fillC = lighten(fillC, 24);
  }
  round(dst, x, y, w, h, 8, fillC);

  double size = h >= 50 ? 18 : 15;
  int kind = primary ? 1 : 0;
  double tw = width(label, size, kind);
  text(dst, label, x + (w - tw) / 2, y + (h - 1.25 * size) / 2, size, kind, labelC);

  if (on) nextHits.push_back(hit{r, std::move(fn)});
}
