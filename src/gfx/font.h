// TrueType fonts with stb_truetype: a font source from font data, sized faces that measure and
// draw UTF-8 text with kerning, and a glyph cache per face so that repeated text costs little.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "core/color.h"
#include "core/error.h"

class Canvas;

// One font file's data, parsed. Copies share the parsed font; the data must outlive them all.
class FontSource {
 public:
  FontSource() = default;
  static Result<FontSource> load(const unsigned char* data, size_t size);
  struct Impl;
  const Impl* impl() const { return impl_.get(); }

 private:
  std::shared_ptr<const Impl> impl_;
};

// A font source at a size in device pixels (the em height). Measuring and drawing walk the text
// the same way (advance widths plus pair kerning, in unrounded device pixels), so the width that
// measure reports is exactly where draw would put the next glyph. Glyph bitmaps are rendered at
// a quarter-pixel horizontal offset and kept for the face's life.
class Face {
 public:
  Face(const FontSource& src, double px);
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

  // True when the font has a glyph for every character of s.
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
