// Steam artwork: a vertical fall from the accent to a darker shade of it, a band of the accent's
// lighter shade, and the game's name centred in bold with a small "recomp" under it.
#include "ui/artwork.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"

namespace {

// a and b mixed: t = 0 is a, t = 1 is b.
Color mix(Color a, Color b, double t) {
  auto m = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(double(x) + (double(y) - double(x)) * t)); };
  return rgb(m(a.r, b.r), m(a.g, b.g), m(a.b, b.b));
}

// The letters' colour on accent: white unless the accent is light enough that dark letters read
// better (by its luma).
Color letters(Color accent) {
  double luma = 0.2126 * accent.r + 0.7152 * accent.g + 0.0722 * accent.b;
  return luma > 165 ? hex(0x10131a) : rgb(255, 255, 255);
}

// The background: bands of 2 pixels falling from the accent to a dark shade of it.
void fall(Painter& p, Frame& dst, double w, double h, Color accent) {
  const Color dark = mix(accent, hex(0x10131a), 0.62);
  for (double y = 0; y < h; y += 2) p.rect(dst, 0, y, w, std::min(2.0, h - y), mix(accent, dark, y / h));
}

// The first character of s (a whole UTF-8 sequence); "" for an empty s.
std::string firstChar(const std::string& s) {
  size_t i = 0;
  if (s.empty()) return "";
  (void)nextRune(s, i);
  return s.substr(0, i);
}

}  // namespace

ArtSize artSize(ArtKind kind) {
  switch (kind) {
    case ArtKind::portrait: return {600, 900};
    case ArtKind::wide: return {920, 430};
    case ArtKind::hero: return {1920, 620};
    case ArtKind::icon: return {256, 256};
  }
  return {};
}

void drawArt(Painter& p, Frame& dst, ArtKind kind, const std::string& name, Color accent) {
  const ArtSize size = artSize(kind);
  const double w = size.w, h = size.h;
  dst.reset(size.w, size.h);
  accent.a = 255;
  const Color ink = letters(accent);

  if (kind == ArtKind::icon) {
    dst.fill(Color{});  // transparent corners
    p.round(dst, 0, 0, w, h, 48, accent);
    std::string c = firstChar(name);
    const double s = 150;
    double cw = p.width(c, s, FontKind::bold);
    p.text(dst, c, (w - cw) / 2, (h - 1.2 * s) / 2 + 6, s, FontKind::bold, ink);
    return;
  }

  fall(p, dst, w, h, accent);
  // A band of the accent's lighter shade across the lower part, as the window's header has its
  // strip of accent.
  const double bandY = kind == ArtKind::portrait ? h * 0.78 : h * 0.84;
  p.rect(dst, 0, bandY, w, std::max(4.0, h / 110), lighten(accent, 60));

  // The name: wrapped to most of the width, as large as fits the space above the band.
  const double maxW = w * (kind == ArtKind::hero ? 0.6 : 0.84);
  const double maxH = bandY * 0.7;
  double s = kind == ArtKind::portrait ? 110 : kind == ArtKind::wide ? 96 : 128;
  std::vector<std::string> lines;
  for (;;) {
    lines = p.wrap(name, s, FontKind::bold, maxW);
    double widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, p.width(l, s, FontKind::bold));
    if ((widest <= maxW && double(lines.size()) * 1.15 * s <= maxH) || s <= 16) break;
    s = std::floor(s * 0.9);
  }
  const double pitch = 1.15 * s;
  const double caption = std::max(14.0, std::round(s * 0.3));
  const double block = double(lines.size()) * pitch + caption * 1.6;
  double y = std::max(0.0, (bandY - block) / 2);
  for (const std::string& l : lines) {
    p.text(dst, l, (w - p.width(l, s, FontKind::bold)) / 2, y, s, FontKind::bold, ink);
    y += pitch;
  }
  const std::string tag = "recomp";
  Color soft = ink;
  soft.a = 190;
  p.text(dst, tag, (w - p.width(tag, caption, FontKind::regular)) / 2, y + caption * 0.3, caption, FontKind::regular, soft);
}
