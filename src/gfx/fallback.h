// The system's fonts for the characters that the embedded fonts lack. A character's first need
// (a face that meets it while measuring or drawing) queues a search; the search and the reading
// of font files run on a loader thread of the fallback's own, never on the thread that draws, so
// a slow disk never holds up a frame. Until the search ends the character is the missing-glyph
// box; then generation() changes and the next frame draws it. Nothing is searched or read before
// the first such character, so the start pays nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "platform/sysfonts.h"

class FontFallback {
 public:
  // The candidate files for a character, best first; called on the loader thread only.
  using Finder = std::function<std::vector<FontFile>(char32_t)>;

  // The system's fonts (systemFonts).
  FontFallback();
  explicit FontFallback(Finder find);
  ~FontFallback();
  FontFallback(const FontFallback&) = delete;
  FontFallback& operator=(const FontFallback&) = delete;

  // Where a character stands: the number of the loaded font that has it (from 0; -1 for none
  // yet), and whether a search for it is queued or running. Any thread; never waits for a search.
  struct Found {
    int font = -1;
    bool pending = false;
  };
  // Queues a search for c when no loaded font has it and none was made for it before.
  Found find(char32_t c);
  // The loaded font of number n (n from find). Any thread.
  FontSource font(int n) const;
  // Raised each time a search ends, whether it loaded a font or not. Any thread.
  uint64_t generation() const;
  // Waits until no search is queued or running; false when that took longer than seconds. For
  // tests and benchmarks.
  bool settle(double seconds);
  // The files read so far (path and font number), in order. Any thread.
  std::vector<FontFile> read() const;

  struct State;

 private:
  std::shared_ptr<State> st_;
};
