// An 8-bit RGBA colour.
#pragma once

#include <cstdint>

struct Color {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Color&) const = default;
};

// An opaque colour.
constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b) { return Color{r, g, b, 255}; }
// An opaque colour from 0xRRGGBB.
constexpr Color hex(uint32_t v) { return rgb(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)); }
