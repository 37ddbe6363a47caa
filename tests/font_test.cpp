// The built-in fonts and sized faces: loading, the characters the window shows, kerning, the
// agreement of measuring with drawing, where text lands, and the glyph cache.
#include "gfx/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "gfx/canvas.h"

extern "C" const unsigned char font_inter_regular[];

namespace {

FontSource font(int kind) {
  auto s = builtinFont(kind);
  EXPECT_TRUE(s.ok()) << s.error().message();
  return s.ok() ? *s : FontSource();
}

// The bounding box of the pixels that differ from the background.
struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Box inked(const Canvas& c) {
  Box b;
  for (int y = 0; y < c.height(); y++)
    for (int x = 0; x < c.width(); x++)
      if (c.at(x, y).r != 0) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x + 1);
        b.y1 = std::max(b.y1, y + 1);
      }
  return b;
}

}  // namespace

TEST(Font, BuiltinsLoadAndBadDataFails) {
  for (int kind = 0; kind < 3; kind++) EXPECT_TRUE(builtinFont(kind).ok()) << kind;
  EXPECT_FALSE(builtinFont(3).ok());
  EXPECT_FALSE(builtinFont(-1).ok());

  const unsigned char junk[64] = "this is not a font at all, not even close to one.";
  EXPECT_FALSE(FontSource::load(junk, sizeof junk).ok());
  EXPECT_FALSE(FontSource::load(nullptr, 0).ok());
  // A real font cut short: its table directory points past the end.
  auto whole = builtinFont(0);
  ASSERT_TRUE(whole.ok());
  std::vector<unsigned char> head(2048);
  {
    Face f(*whole, 10);  // proves the source is usable before cutting a copy of its data
    EXPECT_GT(f.measure("a"), 0);
  }
  std::memcpy(head.data(), font_inter_regular, head.size());
  auto cut = FontSource::load(head.data(), head.size());
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().message(), "reading the font: not a TrueType or OpenType font");
}

// Every character that the window's texts use has a glyph in the face that draws it: printable
// ASCII (paths and output lines) in all three, and the typographic marks of the labels.
TEST(Font, CoversTheWindowsCharacters) {
  std::string ascii;
  for (char c = 0x20; c < 0x7f; c++) ascii += c;
  const std::vector<std::string> texts = {
      ascii,
      "Choose folder\u2026",
      "Change\u2026",
      "a \u2026 b",
      "Quillon \u2014 recomp installer",
      "\u00e9\u00e8\u00e0\u00fc\u00f6\u00df\u00e7\u00f1",  // accented letters in folder names
      "\u2018\u2019\u201c\u201d",
  };
  for (int kind = 0; kind < 3; kind++) {
    Face f(font(kind), 15);
    for (const std::string& t : texts) EXPECT_TRUE(f.covers(t)) << "kind " << kind << ": " << t;
    EXPECT_FALSE(f.covers("\U0001F600")) << "a character no font here has";
  }
}

// The fonts are cut to the scripts that paths, names and console output bring; every kept script
// draws real glyphs, never the missing-glyph box, in each face that has it (the sans faces have
// no box drawing and no U+FFFD, which paths and output lines show in the monospace face).
// Characters left out still draw the box, not nothing.
TEST(Font, KeptScriptsDrawAndTheRestDrawsTheMissingGlyphBox) {
  struct Line {
    const char* script;
    const char* text;
    bool sans;  // also in the regular and bold faces (the monospace face has every line)
  };
  const Line kept[] = {
      {"Latin", "Ångström façade Łódź Ærøskøbing Straße Čeština ș ț ẞ ẁ ẽ ỳ Nguyễn Việt ©®×÷", true},
      {"Greek", "Ελληνικά ΑΒΓΔ αβγδ ώ ϊ ΐ", true},
      {"Cyrillic", "Кириллица Съешь же ещё этих ґ є і ї ў Ђ Љ Ћ Џ", true},
      {"punctuation", "– — ‘ ’ “ ” „ † ‡ • … ‰ ‹ › ⁄ ‐ ′ ″", true},
      {"currency", "€ ₽ ™", true},
      {"arrows", "← ↑ → ↓ ↔ ↕ ↖ ↗ ↘ ↙", true},
      {"box drawing", "┌─┬─┐│├┼┤└┴┘═║╔╗╚╝ █▓▒░▀▄▌▐", false},
      {"replacement", "\uFFFD", false},
  };
  // Each full font has these; the cut ones do not.
  const char* const leftOut = "∞ ≠ ≤ ■ ▶ ⌘";
  const Color white = rgb(255, 255, 255);
  // One character alone, drawn at a fixed place.
  auto draw = [&](Face& f, std::string_view ch) {
    Canvas c(60, 60);
    c.fill(rgb(0, 0, 0));
    f.draw(c, ch, 10, 10, white);
    return std::vector<uint8_t>(c.pixels(), c.pixels() + 60 * 60 * 4);
  };
  // The characters of a line, spaces left out.
  auto chars = [](std::string_view s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
      size_t at = i;
      if (nextRune(s, i) != U' ') out.emplace_back(s.substr(at, i - at));
    }
    return out;
  };
  for (int kind = 0; kind < 3; kind++) {
    Face f(font(kind), 20);
    // U+0378 is unassigned: no font has it.
    const std::vector<uint8_t> box = draw(f, "\u0378");
    ASSERT_NE(box, draw(f, " ")) << "kind " << kind << ": the missing-glyph box draws nothing";
    for (const Line& l : kept) {
      if (kind < 2 && !l.sans) continue;
      Canvas whole(1400, 40);
      f.draw(whole, l.text, 2, 4, white);
      EXPECT_GE(inked(whole).x1, 0) << "kind " << kind << ": " << l.script << " draws nothing";
      std::string boxed;
      for (const std::string& ch : chars(l.text))
        if (draw(f, ch) == box) boxed += ch;
      EXPECT_EQ(boxed, "") << "kind " << kind << ": " << l.script << " characters drawn as the missing-glyph box";
    }
    std::string drawn;
    for (const std::string& ch : chars(leftOut))
      if (draw(f, ch) != box) drawn += ch;
    EXPECT_EQ(drawn, "") << "kind " << kind << ": characters outside the kept set that do not draw the box";
  }
}

TEST(Font, KerningIsApplied) {
  for (int kind = 0; kind < 2; kind++) {
    Face f(font(kind), 20);
    EXPECT_LT(f.kern('A', 'V'), 0) << kind;
    EXPECT_DOUBLE_EQ(f.measure("AV"), f.measure("A") + f.kern('A', 'V') + f.measure("V"));
    EXPECT_LT(f.measure("To"), f.measure("T") + f.measure("o"));
  }
  Face mono(font(2), 20);
  EXPECT_DOUBLE_EQ(mono.measure("AV"), mono.measure("A") + mono.measure("V"));
  EXPECT_DOUBLE_EQ(mono.measure("iiiii"), mono.measure("WWWWW"));
}

// Measuring and drawing agree: drawing a text in one go paints exactly what drawing each
// character alone at the pen position that measuring gives paints; pens ends at measure.
TEST(Font, MeasureAgreesWithDraw) {
  const std::string s = "AVAToWay, Wave\u2026 F\u00e9e \u2014 LT'";
  for (int kind = 0; kind < 3; kind++) {
    for (double px : {13.0, 15.0, 28.0}) {
      Face f(font(kind), px);
      std::vector<double> pen;
      f.pens(s, pen);
      EXPECT_DOUBLE_EQ(pen.back(), f.measure(s));
      Canvas whole(800, 60), parts(800, 60);
      whole.fill(rgb(0, 0, 0));
      parts.fill(rgb(0, 0, 0));
      const double x = 10.3, y = 7.6;
      f.draw(whole, s, x, y, rgb(255, 255, 255));
      // Character by character: each at the pen after the kerning with the one before.
      std::vector<std::string> chars;
      std::vector<char32_t> runes;
      for (size_t i = 0; i < s.size();) {
        size_t at = i;
        runes.push_back(nextRune(s, i));
        chars.push_back(s.substr(at, i - at));
      }
      double prevEnd = 0;
      for (size_t i = 0; i < chars.size(); i++) {
        double at = i == 0 ? pen[0] : pen[i] + f.kern(runes[i - 1], runes[i]);
        f.draw(parts, chars[i], x + at, y, rgb(255, 255, 255));
        prevEnd = at + f.measure(chars[i]);
      }
      EXPECT_NEAR(prevEnd, f.measure(s), 1e-9);
      EXPECT_EQ(0, std::memcmp(whole.pixels(), parts.pixels(), size_t(800 * 60 * 4))) << kind << " at " << px;
    }
  }
}

// Text sits in its line box: (x, y) is the top of the ascent and the start of the first glyph.
TEST(Font, PlacementInTheLineBox) {
  for (int kind = 0; kind < 3; kind++) {
    Face f(font(kind), 20);
    Canvas c(200, 80);
    c.fill(rgb(0, 0, 0));
    f.draw(c, "Hxg", 50, 30, rgb(255, 255, 255));
    Box b = inked(c);
    int base = int(std::floor(30 + f.ascent() + 0.5));
    EXPECT_GE(b.y0, 30) << kind;
    EXPECT_LT(b.y0, base - 10) << kind;          // the H rises well above the baseline
    EXPECT_GT(b.y1, base + 2) << kind;           // the g descends below it
    EXPECT_LE(b.y1, 30 + int(1.25 * 20) + 1) << kind;
    EXPECT_GE(b.x0, 50) << kind;
    EXPECT_LE(b.x0, 54) << kind;
    EXPECT_LE(b.x1, 50 + int(std::ceil(f.measure("Hxg"))) + 1) << kind;
  }
}

// Bitmaps are kept per glyph and quarter-pixel offset: the same text again, or moved by whole
// pixels, renders nothing new; a quarter-pixel shift does.
TEST(Font, GlyphCache) {
  Face f(font(0), 16);
  Canvas c(300, 40);
  f.draw(c, "Hello there", 10, 5, rgb(255, 255, 255));
  size_t n = f.cachedGlyphs();
  EXPECT_GE(n, 6u);
  f.draw(c, "Hello there", 10, 5, rgb(255, 255, 255));
  f.draw(c, "Hello there", 13, 9, rgb(255, 255, 255));
  EXPECT_EQ(f.cachedGlyphs(), n);
  f.draw(c, "Hello there", 10.25, 5, rgb(255, 255, 255));
  EXPECT_GT(f.cachedGlyphs(), n);
  // A glyph's position rounds to the nearest quarter pixel: 10.1 draws like 10.
  Canvas a(300, 40), b(300, 40);
  f.draw(a, "H", 10, 5, rgb(255, 255, 255));
  f.draw(b, "H", 10.1, 5, rgb(255, 255, 255));
  EXPECT_EQ(0, std::memcmp(a.pixels(), b.pixels(), size_t(300 * 40 * 4)));
}

TEST(Font, InvalidUtf8IsOneReplacementPerByte) {
  Face f(font(0), 15);
  EXPECT_DOUBLE_EQ(f.measure("a\xff" "b"), f.measure("a\uFFFD" "b"));
  EXPECT_DOUBLE_EQ(f.measure("\xe2\x80"), f.measure("\uFFFD\uFFFD"));  // a cut-off "…"
  EXPECT_DOUBLE_EQ(f.measure("\xc0\xaf"), f.measure("\uFFFD\uFFFD"));  // an overlong "/"
  EXPECT_DOUBLE_EQ(f.measure(""), 0);
}
