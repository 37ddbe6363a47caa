// The pictures that stand for a game in Steam's library, drawn by the installer itself: the
// game's name in large letters on its accent colour. Four kinds, each at the size Steam shows it:
// the portrait capsule of the library grid, the wide capsule, the hero banner above the game's
// page, and the square icon of the library list.
#pragma once

#include <string>

#include "base/color.h"
#include "gfx/frame.h"
#include "ui/painter.h"

enum class ArtKind { portrait, wide, hero, icon };

struct ArtSize {
  int w = 0, h = 0;
};
// 600 × 900, 920 × 430, 1920 × 620 and 256 × 256.
ArtSize artSize(ArtKind kind);

// Records the picture of kind for the game name in accent into dst, reset to the picture's size;
// p draws at its scale, which must be 1 (the sizes are in pixels). The name is wrapped and made
// smaller until it fits; the icon shows its first character alone. The letters are white, or
// dark on an accent so light that white would not read.
void drawArt(Painter& p, Frame& dst, ArtKind kind, const std::string& name, Color accent);
