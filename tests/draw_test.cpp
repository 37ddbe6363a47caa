// The drawing primitives and the window's frame, on an App made without a window: the face
// cache, wrap and fit, round, lighten, card and button (hit rectangles, hover, the disabled look),
// the recorded frame of draw, and pixel probes of the rasterized result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "config.h"
#include "base/path.h"
#include "base/utf8.h"
#include "gfx/canvas.h"
#include "gfx/png.h"
#include "platform/fs.h"

namespace {

class DrawTest : public testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; i++) {
      auto s = builtinFont(i);
      ASSERT_TRUE(s.ok()) << s.error().message();
      a.paint.fontSources[size_t(i)] = *s;
    }
    a.manifest.Title = "Quillon";
    a.paint.accent = rgb(47, 168, 79);
    a.paint.input.x = a.paint.input.y = -1000;  // the cursor far away unless a test puts it somewhere
  }

  // The ops of one primitive drawn on a fresh frame.
  template <class F>
  std::vector<Op> ops(F draw) {
    Frame f(900, 580);
    draw(f);
    return f.ops;
  }

  const Op* lastText(const std::vector<Op>& v) {
    for (auto it = v.rbegin(); it != v.rend(); ++it)
      if (it->kind == Op::Text) return &*it;
    return nullptr;
  }

  App a;
};

// The loop exactly as written for fit, measuring every candidate: the reference for the fast one.
std::string slowFit(App& a, const std::string& s, double size, FontKind kind, double w) {
  std::vector<char32_t> rs;
  for (size_t i = 0; i < s.size();) rs.push_back(nextRune(s, i));
  size_t n = rs.size() / 2;
  std::string out = s;
  while (n > 4 && a.paint.width(out, size, kind) > w) {
    size_t h = n / 2;
    out.clear();
    for (size_t i = 0; i < h; i++) appendRune(out, rs[i]);
    out += " \u2026 ";
    for (size_t i = rs.size() - h; i < rs.size(); i++) appendRune(out, rs[i]);
    n--;
  }
  return out;
}

}  // namespace

// Faces are keyed by the size in quarter device pixels and the kind; a miss makes the face at
// scale × size, a hit returns the face made first.
TEST_F(DrawTest, FaceCacheKeys) {
  Face* f = a.paint.face(15, FontKind::regular);
  EXPECT_EQ(f->size(), 15);
  EXPECT_EQ(a.paint.face(15, FontKind::regular), f);
  EXPECT_EQ(a.paint.face(15.2, FontKind::regular), f);  // 60.8 quarter pixels: the same key
  EXPECT_NE(a.paint.face(15.25, FontKind::regular), f);
  EXPECT_NE(a.paint.face(15, FontKind::bold), f);
  a.paint.scale = 2;
  Face* g = a.paint.face(15, FontKind::regular);
  EXPECT_NE(g, f);
  EXPECT_EQ(g->size(), 30);
  EXPECT_EQ(a.paint.faces.size(), 4u);
}

TEST_F(DrawTest, TextAndWidthScaleByK) {
  a.paint.scale = 1.5;
  auto v = ops([&](Frame& f) { a.paint.text(f, "Hello", 10, 20, 14, FontKind::mono, ink); });
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].x, 15);
  EXPECT_EQ(v[0].y, 30);
  EXPECT_EQ(v[0].face, a.paint.face(14, FontKind::mono));
  EXPECT_EQ(v[0].c, ink);
  EXPECT_DOUBLE_EQ(a.paint.width("Hello", 14, FontKind::mono), a.paint.face(14, FontKind::mono)->measure("Hello") / 1.5);
  EXPECT_NEAR(a.paint.width("Hello", 14, FontKind::mono), 5 * 0.6 * 14, 0.01);  // JetBrains Mono: 0.6 em a character
}

TEST_F(DrawTest, Wrap) {
  const double wide = 2000;
  const double xx2 = a.paint.width("xx xx", 15, FontKind::regular);
  const double longWord = a.paint.width("incomprehensibilities", 15, FontKind::regular);
  struct Case {
    const char* what;
    std::string s;
    double w;
    std::vector<std::string> want;
  } cases[] = {
      {"empty text: one empty line", "", wide, {""}},
      {"an empty line between paragraphs", "one\n\ntwo", wide, {"one", "", "two"}},
      {"a trailing newline: an empty last paragraph", "x\n", wide, {"x", ""}},
      {"a paragraph of spaces", "   ", wide, {""}},
      {"runs of white space become one space", "  lead  and   trail  ", wide, {"lead and trail"}},
      {"tabs, CR and Unicode spaces split words", "a\tb\u00a0c\u2003d\r e\u3000f", wide, {"a b c d e f"}},
      {"a line exactly w wide fits", "xx xx xx", xx2, {"xx xx", "xx"}},
      {"a hair narrower breaks", "xx xx xx", xx2 - 0.01, {"xx", "xx", "xx"}},
      {"a word wider than w stands alone, whole", "a incomprehensibilities b", longWord / 2,
       {"a", "incomprehensibilities", "b"}},
      {"paragraphs wrap separately", "xx xx xx\nxx", xx2, {"xx xx", "xx", "xx"}},
  };
  for (const Case& t : cases) EXPECT_EQ(a.paint.wrap(t.s, 15, FontKind::regular, t.w), t.want) << t.what;
}

TEST_F(DrawTest, Fit) {
  const std::string twenty = "abcdefghijklmnopqrst";
  const double first = a.paint.width("abcde \u2026 pqrst", 14, FontKind::regular);
  struct Case {
    const char* what;
    std::string s;
    double w;
    std::string want;
  } cases[] = {
      {"a text that fits is untouched", "short text", 1000, "short text"},
      {"9 characters stay even when too wide", "WWWWWWWWW", 1, "WWWWWWWWW"},
      {"10 characters: one cut, 2 a side", "abcdefghij", 1, "ab \u2026 ij"},
      {"the first cut of 20 characters keeps 5 a side", twenty, first, "abcde \u2026 pqrst"},
      {"a hair narrower: the next cut keeps 4", twenty, first - 0.01, "abcd \u2026 qrst"},
      {"never fewer than 2 a side", twenty, 1, "ab \u2026 st"},
      {"never fewer than 2 a side, long text", std::string(41, 'm') + "yz", 1, "mm \u2026 yz"},
      {"characters, not bytes, are cut", "\u00e9\u00e8\u00e9\u00e8\u00e9\u00e8\u00e9\u00e8\u00e9\u00e8", 1,
       "\u00e9\u00e8 \u2026 \u00e9\u00e8"},
      {"the footer's width", std::string(200, 'a'), 828, ""},
  };
  for (const Case& t : cases) {
    std::string got = a.paint.fit(t.s, 14, FontKind::regular, t.w);
    if (t.want.empty()) {
      EXPECT_LE(a.paint.width(got, 14, FontKind::regular), t.w) << t.what;
      EXPECT_NE(got.find(" \u2026 "), std::string::npos) << t.what;
    } else {
      EXPECT_EQ(got, t.want) << t.what;
    }
  }
}

// The fast candidate widths must pick exactly what measuring every candidate picks, including
// kerning around the cut and widths that fall right on a candidate's width.
TEST_F(DrawTest, FitMatchesTheMeasuredLoop) {
  std::mt19937 rng(7);
  const std::vector<std::string> alphabet = {"A", "V", "T", "o", "W", "a", "y", "e", " ", ".", ",", "L", "'",
                                             "\u2026", "\u2014", "/", "\\", "1", "r", "f", "\u00e9"};
  for (double k : {1.0, 1.5, 2.0}) {
    a.paint.scale = k;
    for (int round = 0; round < 150; round++) {
      std::string s;
      size_t len = 5 + rng() % 120;
      for (size_t i = 0; i < len; i++) s += alphabet[rng() % alphabet.size()];
      FontKind kind = FontKind(rng() % 3);
      double size = 12 + rng() % 6;
      double full = a.paint.width(s, size, kind);
      std::vector<double> widths = {full * (rng() % 100) / 100.0, 0, full};
      // Exactly the width of some candidate: the boundary case of "greater than w".
      std::string cand = slowFit(a, s, size, kind, full * 0.5);
      widths.push_back(a.paint.width(cand, size, kind));
      for (double w : widths) ASSERT_EQ(a.paint.fit(s, size, kind, w), slowFit(a, s, size, kind, w)) << s << " w " << w;
    }
  }
}

// Output lines run to thousands of characters, with any bytes in them: on real widths the cut is
// still exactly the one that measuring every candidate gives.
TEST_F(DrawTest, FitOfLongLinesMatchesTheMeasuredLoop) {
  std::mt19937 rng(11);
  const std::vector<std::string> alphabet = {"a", "W", "i", " ", "/", "_", "0", "\u00e9", "\u6f22", "\U0001F600",
                                             "\u2026", "\xff", "\xe2\x82", "\x80", "\t", "l", "T", "o"};
  const struct {
    double size;
    FontKind kind;
    double w;
  } uses[] = {{12, FontKind::mono, 796}, {16, FontKind::regular, 828}, {14, FontKind::regular, 828}, {13, FontKind::mono, 600}};
  for (double k : {1.0, 2.0}) {
    a.paint.scale = k;
    for (int round = 0; round < 8; round++) {
      std::string s;
      size_t len = 1000 + rng() % 1500;
      for (size_t i = 0; i < len; i++) s += alphabet[rng() % alphabet.size()];
      for (auto& u : uses) ASSERT_EQ(a.paint.fit(s, u.size, u.kind, u.w), slowFit(a, s, u.size, u.kind, u.w)) << s;
    }
  }
}

// What fit measures depends on the width it fills, not on the length of the text: a line of
// megabytes costs what a line of a few thousand characters costs, and keeps the same two ends.
TEST_F(DrawTest, FitLooksOnlyAtTheEndsItCanShow) {
  const std::string head = "[3/11] Velmire: compiling recompiled/funcs_0001.c ", tail = " done in 0.2 s";
  std::string first;
  for (size_t mb : {1, 4}) {
    std::string s = head;
    while (s.size() < (mb << 20)) s += "gcc -O2 -c recompiled/funcs_0002.c -I include \u00e9\u6f22 ";
    s += tail;
    for (double k : {1.0, 2.0}) {
      a.paint.scale = k;
      Face* f = a.paint.face(12, FontKind::mono);
      size_t before = f->measuredChars();
      std::string got = a.paint.fit(s, 12, FontKind::mono, 796);
      EXPECT_LT(f->measuredChars() - before, 20000u) << mb << " MB at k " << k;
      EXPECT_LE(a.paint.width(got, 12, FontKind::mono), 796);
      EXPECT_EQ(got.rfind(head, 0), 0u);
      EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
      if (k == 1 && mb == 1) first = got;
      if (k == 1 && mb == 4) {
        EXPECT_EQ(got, first);
      }
    }
  }
}

TEST_F(DrawTest, RoundClampsTheRadius) {
  struct Case {
    double x, y, w, h, r, want;
  } cases[] = {
      {10, 20, 100, 30, 50, 15},  // a pill: the end radius is h / 2
      {0, 0, 20, 100, 30, 10},    // narrower than 2r: w / 2
      {5, 5, 100, 40, 8, 8},
      {0, 0, 10, 10, 0, 0},
  };
  for (double k : {1.0, 2.0}) {
    a.paint.scale = k;
    for (const Case& t : cases) {
      auto v = ops([&](Frame& f) { a.paint.round(f, t.x, t.y, t.w, t.h, t.r, ink); });
      ASSERT_EQ(v.size(), 6u);
      double q = t.want;
      EXPECT_EQ(v[0].kind, Op::Rect);
      EXPECT_FLOAT_EQ(v[0].x, float((t.x + q) * k));
      EXPECT_FLOAT_EQ(v[0].w, float((t.w - 2 * q) * k));
      EXPECT_FLOAT_EQ(v[1].y, float((t.y + q) * k));
      EXPECT_FLOAT_EQ(v[1].h, float((t.h - 2 * q) * k));
      const double cx[] = {t.x + q, t.x + t.w - q, t.x + q, t.x + t.w - q};
      const double cy[] = {t.y + q, t.y + q, t.y + t.h - q, t.y + t.h - q};
      for (int i = 0; i < 4; i++) {
        EXPECT_EQ(v[size_t(2 + i)].kind, Op::Circle);
        EXPECT_FLOAT_EQ(v[size_t(2 + i)].x, float(cx[i] * k));
        EXPECT_FLOAT_EQ(v[size_t(2 + i)].y, float(cy[i] * k));
        EXPECT_FLOAT_EQ(v[size_t(2 + i)].w, float(q * k));
      }
    }
  }
}

// Pixel probe: the pieces of a rounded rectangle overlap, so an opaque fill is solid everywhere
// inside (no seam where a rectangle meets a corner circle), also at fractional positions; and
// nothing outside is touched.
TEST_F(DrawTest, RoundHasNoSeam) {
  struct Case {
    double k, x, y, w, h, r;
  } cases[] = {{1, 10.3, 20.7, 100.4, 40.2, 8.6}, {1.5, 7.25, 9.5, 60, 30, 10}, {2, 4, 4, 90, 14, 7}, {1, 3.5, 3.5, 40, 40, 50}};
  for (const Case& t : cases) {
    a.paint.scale = t.k;
    Frame f(300, 200);
    f.fill(rgb(0, 0, 0));
    a.paint.round(f, t.x, t.y, t.w, t.h, t.r, rgb(255, 255, 255));
    Canvas c;
    rasterize(f, c);
    double k = t.k, q = std::min({t.r, t.h / 2, t.w / 2}) * k;
    double x0 = t.x * k, y0 = t.y * k, x1 = (t.x + t.w) * k, y1 = (t.y + t.h) * k;
    // Distance outside the rounded rectangle (negative inside).
    auto inside = [&](double px, double py, double margin) {
      double cx = std::clamp(px, x0 + q, x1 - q), cy = std::clamp(py, y0 + q, y1 - q);
      return std::hypot(px - cx, py - cy) <= q - margin && px >= x0 + margin && px <= x1 - margin &&
             py >= y0 + margin && py <= y1 - margin;
    };
    int solid = 0;
    for (int y = 0; y < c.height(); y++) {
      for (int x = 0; x < c.width(); x++) {
        bool in = inside(x, y, 0) && inside(x + 1, y, 0) && inside(x, y + 1, 0) && inside(x + 1, y + 1, 0);
        bool out = !inside(x + 0.5, y + 0.5, -0.75);
        if (in) {
          solid++;
          ASSERT_EQ(c.at(x, y), rgb(255, 255, 255)) << "k " << k << " pixel " << x << "," << y;
        }
        if (out) {
          ASSERT_EQ(c.at(x, y), rgb(0, 0, 0)) << "k " << k << " pixel " << x << "," << y;
        }
      }
    }
    EXPECT_GT(solid, 100);
  }
}

TEST_F(DrawTest, DotIsACircleOfRadiusFive) {
  a.paint.scale = 2;
  auto v = ops([&](Frame& f) { a.paint.dot(f, 62, 167, good); });
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].kind, Op::Circle);
  EXPECT_EQ(v[0].x, 124);
  EXPECT_EQ(v[0].y, 334);
  EXPECT_EQ(v[0].w, 10);
  EXPECT_EQ(v[0].c, good);
}

TEST(Lighten, AddsAndClamps) {
  struct Case {
    Color c;
    int d;
    Color want;
  } cases[] = {
      {rgb(240, 10, 10), 24, Color{255, 34, 34, 255}},
      {Color{100, 200, 250, 7}, 50, Color{150, 250, 255, 255}},  // alpha becomes 255
      {Color{3, 0, 200, 0}, -5, Color{0, 0, 195, 255}},
  };
  for (const Case& t : cases) EXPECT_EQ(lighten(t.c, t.d), t.want);
}

TEST_F(DrawTest, Card) {
  auto v = ops([&](Frame& f) { a.paint.card(f, 120, 100, "YOUR GAME"); });
  ASSERT_EQ(v.size(), 7u);
  EXPECT_EQ(v[0].c, panel);
  EXPECT_EQ(v[0].y, 120);  // the first piece of round (36, 120) radius 10
  EXPECT_EQ(v[0].x, 46);
  EXPECT_EQ(v[0].w, 808);
  EXPECT_EQ(v[2].w, 10);
  const Op* t = lastText(v);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->s, "YOUR GAME");
  EXPECT_EQ(t->x, 56);
  EXPECT_EQ(t->y, 136);
  EXPECT_EQ(t->face, a.paint.face(12, FontKind::bold));
  EXPECT_EQ(t->c, dim);
}

TEST_F(DrawTest, ButtonLabelSizeAndFace) {
  struct Case {
    double h;
    bool primary;
    double size;
  } cases[] = {{54, true, 18}, {50, false, 18}, {58, true, 18}, {49, false, 15}, {42, false, 15}, {40, true, 15}, {30, false, 15}};
  for (double k : {1.0, 1.5}) {
    a.paint.scale = k;
    for (const Case& t : cases) {
      auto v = ops([&](Frame& f) { a.paint.button(f, 100, 100, 200, t.h, "Label", t.primary, true, [] {}, "label"); });
      const Op* txt = lastText(v);
      ASSERT_TRUE(txt);
      EXPECT_EQ(txt->face, a.paint.face(t.size, t.primary ? FontKind::bold : FontKind::regular)) << "h " << t.h;
      EXPECT_DOUBLE_EQ(txt->face->size(), t.size * k);
      // Centred: horizontally on the label's width, vertically on a line box of 1.25 × size.
      double tw = a.paint.width("Label", t.size, t.primary ? FontKind::bold : FontKind::regular);
      EXPECT_FLOAT_EQ(txt->x, float((100 + (200 - tw) / 2) * k));
      EXPECT_FLOAT_EQ(txt->y, float((100 + (t.h - 1.25 * t.size) / 2) * k));
    }
  }
}

TEST_F(DrawTest, ButtonColours) {
  a.paint.accent = rgb(240, 10, 10);
  struct Case {
    const char* what;
    bool primary, on, over;
    Color fill, label;
    bool hover, hit;
  } cases[] = {
      {"secondary", false, true, false, edge, ink, false, true},
      {"secondary under the cursor", false, true, true, lighten(edge, 24), ink, true, true},
      {"primary", true, true, false, rgb(240, 10, 10), rgb(255, 255, 255), false, true},
      {"primary under the cursor", true, true, true, Color{255, 34, 34, 255}, rgb(255, 255, 255), true, true},
      {"disabled primary under the cursor", true, false, true, panel, dim, false, false},
      {"disabled secondary", false, false, false, panel, dim, false, false},
  };
  for (const Case& t : cases) {
    a.paint.input.x = t.over ? 150 : 5;
    a.paint.input.y = t.over ? 120 : 5;
    a.paint.hover = false;
    a.paint.nextHits.clear();
    bool ran = false;
    auto v = ops([&](Frame& f) { a.paint.button(f, 100, 100, 200, 42, "Go", t.primary, t.on, [&] { ran = true; }, "go"); });
    for (const Op& op : v)
      if (op.kind != Op::Text) {
        EXPECT_EQ(op.c, t.fill) << t.what;
      }
    EXPECT_EQ(lastText(v)->c, t.label) << t.what;
    EXPECT_EQ(lastText(v)->face, a.paint.face(15, t.primary ? FontKind::bold : FontKind::regular)) << t.what;
    EXPECT_EQ(a.paint.hover, t.hover) << t.what;
    ASSERT_EQ(a.paint.nextHits.size(), t.hit ? 1u : 0u) << t.what;
    if (t.hit) {
      a.paint.nextHits[0].fn();
      EXPECT_TRUE(ran);
    }
  }
}

// The hit rectangle is in whole logical pixels; the cursor on its maximum edges is outside, on
// its minimum edges inside, also when the scale is not whole.
TEST_F(DrawTest, ButtonHitRectangleAndCursorEdges) {
  Frame scratch;
  a.paint.button(scratch, 10.7, 20.9, 100.6, 30.5, "x", false, true, [] {}, "x");
  ASSERT_EQ(a.paint.nextHits.size(), 1u);
  EXPECT_EQ(a.paint.nextHits[0].r.minX, 10);
  EXPECT_EQ(a.paint.nextHits[0].r.minY, 20);
  EXPECT_EQ(a.paint.nextHits[0].r.maxX, 111);
  EXPECT_EQ(a.paint.nextHits[0].r.maxY, 51);

  struct Case {
    double k;
    int x, y;
    bool over;
  } cases[] = {
      {1, 110, 30, false}, {1, 109, 30, true}, {1, 50, 50, false}, {1, 50, 49, true},
      {1, 10, 10, true},   {1, 9, 30, false},  {1.5, 165, 30, false}, {1.5, 164, 30, true},
      {1.5, 60, 75, false}, {1.5, 60, 74, true}, {2, 219, 99, true},  {2, 220, 99, false},
  };
  for (const Case& t : cases) {
    a.paint.scale = t.k;
    a.paint.input.x = t.x;
    a.paint.input.y = t.y;
    a.paint.hover = false;
    Frame f;
    a.paint.button(f, 10, 10, 100, 40, "x", false, true, [] {}, "x");
    EXPECT_EQ(a.paint.hover, t.over) << "k " << t.k << " cursor " << t.x << "," << t.y;
  }
}

// The frame shared by every screen, with no screen (screen outside 0 … 3).
TEST_F(DrawTest, FrameOps) {
  for (double k : {1.0, 2.0}) {
    a.paint.scale = k;
    a.run.screen = Screen::none;
    a.paint.hover = true;
    a.paint.nextHits.push_back(Hit{});
    Frame f(int(900 * k), int(580 * k));
    a.draw(f);
    EXPECT_FALSE(a.paint.hover);
    EXPECT_TRUE(a.paint.nextHits.empty());
    ASSERT_GE(f.ops.size(), 6u);
    EXPECT_EQ(f.ops[0].kind, Op::Fill);
    EXPECT_EQ(f.ops[0].c, bg);
    EXPECT_EQ(f.ops[1], (Op{Op::Rect, 0, 0, float(900 * k), float(96 * k), hex(0x0b0e14), nullptr, {}}));
    EXPECT_EQ(f.ops[2], (Op{Op::Rect, 0, float(92 * k), float(900 * k), float(4 * k), a.paint.accent, nullptr, {}}));
    EXPECT_EQ(f.ops[3], (Op{Op::Text, float(36 * k), float(20 * k), 0, 0, ink, a.paint.face(28, FontKind::bold), "Quillon"}));
    EXPECT_EQ(f.ops[4], (Op{Op::Text, float(36 * k), float(58 * k), 0, 0, dim, a.paint.face(15, FontKind::regular),
                            "Recompiled for your computer, from your own copy of the game"}));
    const Op& v = f.ops[5];
    EXPECT_EQ(v.s, version);
    EXPECT_EQ(v.face, a.paint.face(13, FontKind::mono));
    EXPECT_EQ(v.c, dim);
    EXPECT_FLOAT_EQ(v.y, float(26 * k));
    // Right-aligned: it ends exactly at 864.
    EXPECT_NEAR(v.x / k + a.paint.width(version, 13, FontKind::mono), 864, 1e-4);
    EXPECT_EQ(f.ops.size(), 6u);  // no notice, no screen, no footer
  }
}

TEST_F(DrawTest, FrameUpdateNoticeIsTheFirstHit) {
  a.run.screen = Screen::none;
  a.update.tag = "v0.2.0";
  a.update.url = "https://example.invalid/release";
  Frame f(900, 580);
  a.draw(f);
  ASSERT_EQ(a.paint.nextHits.size(), 1u);
  const std::string label = "v0.2.0 is out: download";
  double lw = a.paint.width(label, 15, FontKind::regular);
  const Hit::Rect& r = a.paint.nextHits[0].r;
  EXPECT_EQ(r.minX, int64_t(864 - (lw + 32)));
  EXPECT_EQ(r.maxX, 864);
  EXPECT_EQ(r.minY, 50);
  EXPECT_EQ(r.maxY, 80);
  const Op* t = lastText(f.ops);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->s, label);
  EXPECT_EQ(t->face, a.paint.face(15, FontKind::regular));
  EXPECT_EQ(t->c, ink);
  EXPECT_NEAR(t->x, 864 - (lw + 32) + 16, 1e-3);  // 16 pixels from each end
}

TEST_F(DrawTest, FrameFooterIsFitted) {
  a.run.screen = Screen::none;
  a.msg = "Could not start it: " + std::string(300, 'x') + " the end";
  Frame f(900, 580);
  a.draw(f);
  const Op* t = lastText(f.ops);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->s, a.paint.fit(a.msg, 14, FontKind::regular, 828));
  EXPECT_EQ(t->s.substr(0, 5), "Could");
  EXPECT_EQ(t->s.substr(t->s.size() - 3), "end");
  EXPECT_EQ(t->x, 36);
  EXPECT_EQ(t->y, 548);
  EXPECT_EQ(t->c, warn);
  EXPECT_EQ(t->face, a.paint.face(14, FontKind::regular));
}

// The idle contract of the window: the same App state records the same frame, and a change shows.
TEST_F(DrawTest, FrameIsStableUntilTheStateChanges) {
  a.run.screen = Screen::none;
  a.msg = "Stopped. Build again to carry on: finished steps are kept.";
  Frame f1(900, 580), f2(900, 580);
  a.draw(f1);
  a.draw(f2);
  EXPECT_TRUE(f1 == f2);
  a.paint.input.x = 1;  // the cursor moving over nothing changes nothing
  f2.reset(900, 580);
  a.draw(f2);
  EXPECT_TRUE(f1 == f2);
  a.msg += "!";
  f2.reset(900, 580);
  a.draw(f2);
  EXPECT_FALSE(f1 == f2);
}

// Pixel probes of the whole frame at scale = 1 and 2; the PNGs land in the build folder for a look.
TEST_F(DrawTest, FramePixels) {
  for (int k : {1, 2}) {
    a.paint.scale = k;
    a.run.screen = Screen::none;
    a.update.tag = "v0.2.0";
    a.msg = "Could not make the shortcuts: the desktop folder \u2014 C:\\Users\\Player\\Desktop \u2014 is missing";
    Frame f(900 * k, 580 * k);
    a.draw(f);
    Canvas c;
    rasterize(f, c);
    ASSERT_EQ(c.width(), 900 * k);
    EXPECT_EQ(c.at(5 * k, 5 * k), hex(0x0b0e14));
    EXPECT_EQ(c.at(5 * k, 93 * k), a.paint.accent);
    EXPECT_EQ(c.at(5 * k, 95 * k), a.paint.accent);
    EXPECT_EQ(c.at(5 * k, 96 * k), bg);
    EXPECT_EQ(c.at(450 * k, 300 * k), bg);
    // The title's ink lies in its line box (top 20, 28 × 1.25 high) and nowhere above or left.
    int inked = 0, stray = 0;
    for (int y = 0; y < 92 * k; y++) {
      for (int x = 0; x < 300 * k; x++) {
        bool lit = c.at(x, y).r > 0x40;
        bool box = x >= 36 * k && y >= 20 * k && y < 55 * k;
        bool subtitle = y >= 58 * k;
        if (lit && box) inked++;
        if (lit && !box && !subtitle) stray++;
      }
    }
    EXPECT_GT(inked, 150 * k * k);
    EXPECT_EQ(stray, 0);
    // The update notice: the button's fill at its middle.
    EXPECT_EQ(c.at(int(a.paint.nextHits[0].r.minX + 4) * k, 52 * k), edge);

    std::string dir = join({BUILD_DIR, "frame-shots"});
    (void)makeDirs(dir);
    std::string name = strf("frame-k%d-%s.png", k, osName);
    EXPECT_TRUE(savePng(c, join({dir, name})).ok());
  }
}
