// TrueType fonts with stb_truetype: a font source from font data, sized faces that measure and
// draw UTF-8 text with kerning, and a glyph cache per face so that repeated text costs little.
// A face may take the characters its font lacks from the system's fonts (gfx/fallback.h).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "base/error.h"

class Canvas;
class FontFallback;

// One font file's data, parsed. Copies share the parsed font; the data must outlive them all.
class FontSource {
 public:
  FontSource() = default;
  // The font at index of the data: 0 for a font file, the font's number in a collection (.ttc).
  static Result<FontSource> load(const unsigned char* data, size_t size, int index = 0);
  // The same over data that the source keeps (and its copies share).
  static Result<FontSource> own(std::string data, int index = 0);
  // True when the font has a glyph for c (not only the missing-glyph box).
  bool has(char32_t c) const;
  struct Impl;
  const Impl* impl() const { return impl_.get(); }

 private:
  std::shared_ptr<const Impl> impl_;
};

// A font source at a size in device pixels (the em height). Measuring and drawing walk the text
// the same way (advance widths plus pair kerning, in unrounded device pixels), so the width that
// measure reports is exactly where draw would put the next glyph. Glyph bitmaps are rendered at
// a quarter-pixel horizontal offset and kept for the face's life.
// With a fallback, a character that the font lacks is measured and drawn with the system font
// that has it, on the same baseline and at the same size (no kerning across the two fonts), once
// that font is loaded; until then, and when no system font has it, it is the missing-glyph box.
// A frame drawn after fallback->generation() changed may therefore differ from one before.
class Face {
 public:
  Face(const FontSource& src, double px, std::shared_ptr<FontFallback> fallback = nullptr);
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  double size() const;
  // The distance from the top of the line box to the baseline, in device pixels.
  double ascent() const;
  // The advance width of s in device pixels: where the next glyph would start.
  double measure(std::string_view s) const;
  // out[i] is the pen position (from 0) on reaching character i of s, before the kerning between
  // characters i − 1 and i; out has one entry per character and a last one equal to measure(s).
  void pens(std::string_view s, std::vector<double>& out) const;
  // The advance width of one character in device pixels, kerning left out.
  double advance(char32_t c) const;
  // The kerning between two characters, in device pixels.
  double kern(char32_t a, char32_t b) const;
  // Draws s with the top-left corner of its line box (the top of the ascent) at (x, y).
  void draw(Canvas& dst, std::string_view s, double x, double y, Color c);
  // The pixels that draw of the same text at (x, y) on a canvas dstWidth pixels wide may change:
  // the union of its glyphs' bitmaps, [x0, x1) × [y0, y1), canvas bounds not applied; empty
  // (x0 >= x1) when nothing has ink. Renders the glyphs it has not met yet, as draw would.
  struct Ink {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  Ink ink(std::string_view s, double x, double y, int dstWidth);

  // True when the font, or a loaded font of the fallback, has a glyph for every character of s.
  bool covers(std::string_view s) const;
  // Glyph bitmaps rendered so far (for tests and benchmarks of the cache).
  size_t cachedGlyphs() const;
  // Characters measured so far by measure, pens and advance (for tests and benchmarks of how much
  // text a frame looks at).
  size_t measuredChars() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The three fonts compiled into the program: 0 regular, 1 bold, 2 monospace.
Result<FontSource> builtinFont(int kind);
