// The header and footer that every screen shares: background, title, subtitle, version, the
// update notice's button, and the one-line notice at the bottom.
#include "ui/screens.h"

void drawHeader(Painter& p, Frame& dst, const ChromeView& v) {
  dst.fill(bg);
  p.rect(dst, 0, 0, designWidth, 96, hex(0x0b0e14));
  p.rect(dst, 0, 92, designWidth, 4, p.accent);
  p.text(dst, v.title, contentLeft, 20, 28, FontKind::bold, ink);
  p.text(dst, "Recompiled for your computer, from your own copy of the game", contentLeft, 58, 15, FontKind::regular, dim);
  std::string version(v.version);
  p.text(dst, version, contentRight - p.width(version, 13, FontKind::mono), 26, 13, FontKind::mono, dim);
  if (!v.updateTag.empty()) {
    std::string label = std::string(v.updateTag) + " is out: download";
    double lw = p.width(label, 15, FontKind::regular);
    p.button(dst, contentRight - (lw + 32), 50, lw + 32, 30, label, false, true, v.openUpdate, "update");
  }
}

void drawNotice(Painter& p, Frame& dst, const ChromeView& v) {
  if (!v.notice.empty())
    p.text(dst, p.fit(v.notice, 14, FontKind::regular, contentWidth), contentLeft, 548, 14, FontKind::regular, warn);
}
