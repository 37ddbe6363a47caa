// Font sources and sized faces over stb_truetype (TrueType and CFF outlines), with the caches
// that make repeated text cheap: glyph indices, advances, kerning pairs and glyph bitmaps at four
// horizontal offsets per pixel. The three fonts are linked into the program by cmake/embed.cmake.
// Characters a face's font lacks come from the loaded fonts of its fallback (the system's).
#include "gfx/font.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "base/utf8.h"
#include "gfx/canvas.h"
#include "gfx/fallback.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

extern "C" const unsigned char font_inter_regular[];
extern "C" const unsigned char font_inter_regular_end[];
extern "C" const unsigned char font_inter_bold[];
extern "C" const unsigned char font_inter_bold_end[];
extern "C" const unsigned char font_jetbrains_mono[];
extern "C" const unsigned char font_jetbrains_mono_end[];

struct FontSource::Impl {
  std::string owned;  // the data, when the source keeps it
  const unsigned char* data = nullptr;
  size_t size = 0;
  stbtt_fontinfo info{};
};

namespace {

uint32_t be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// stb_truetype trusts the table directory; make sure every table it may read lies inside the data.
bool tablesInside(const unsigned char* data, size_t size, size_t offset) {
  if (offset + 12 > size) return false;
  size_t n = size_t(data[offset + 4]) << 8 | data[offset + 5];
  if (offset + 12 + 16 * n > size) return false;
  for (size_t i = 0; i < n; i++) {
    const unsigned char* rec = data + offset + 12 + 16 * i;
    if (uint64_t(be32(rec + 8)) + be32(rec + 12) > size) return false;
  }
  return true;
}

}  // namespace

namespace {

// Parses the font at index of impl's data into impl->info.
Error parse(FontSource::Impl& impl, int index) {
  const Error bad("reading the font: not a TrueType or OpenType font");
  const unsigned char* data = impl.data;
  size_t size = impl.size;
  if (!data || size < 12 || size > size_t(std::numeric_limits<int>::max()) || index < 0) return bad;
  // A collection's header lists its fonts' offsets; stb_truetype reads them unchecked.
  if (std::memcmp(data, "ttcf", 4) == 0) {
    size_t n = be32(data + 8);
    if (size_t(index) >= n || 12 + 4 * (size_t(index) + 1) > size) return bad;
  } else if (index != 0) {
    return bad;
  }
  int offset = stbtt_GetFontOffsetForIndex(data, index);
  if (offset < 0 || !tablesInside(data, size, size_t(offset))) return bad;
  if (!stbtt_InitFont(&impl.info, data, offset)) return bad;
  return {};
}

}  // namespace

Result<FontSource> FontSource::load(const unsigned char* data, size_t size, int index) {
  auto impl = std::make_shared<Impl>();
  impl->data = data;
  impl->size = size;
  if (Error e = parse(*impl, index)) return e;
  FontSource src;
  src.impl_ = std::move(impl);
  return src;
}

Result<FontSource> FontSource::own(std::string data, int index) {
  auto impl = std::make_shared<Impl>();
  impl->owned = std::move(data);
  impl->data = reinterpret_cast<const unsigned char*>(impl->owned.data());
  impl->size = impl->owned.size();
  if (Error e = parse(*impl, index)) return e;
  FontSource src;
  src.impl_ = std::move(impl);
  return src;
}

bool FontSource::has(char32_t c) const {
  return impl_ && c <= 0x10FFFF && stbtt_FindGlyphIndex(&impl_->info, int(c)) != 0;
}

Result<FontSource> builtinFont(int kind) {
  switch (kind) {
    case 0: return FontSource::load(font_inter_regular, size_t(font_inter_regular_end - font_inter_regular));
    case 1: return FontSource::load(font_inter_bold, size_t(font_inter_bold_end - font_inter_bold));
    case 2: return FontSource::load(font_jetbrains_mono, size_t(font_jetbrains_mono_end - font_jetbrains_mono));
    default: return Error(strf("no built-in font of kind %d", kind));
  }
}

namespace {

// Whether a character the font lacks is worth a search of the system's fonts: not a control
// character, a surrogate or a noncharacter (nextRune already turns broken UTF-8 into U+FFFD).
bool drawable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF) return false;
  if (c >= 0xD800 && c < 0xE000) return false;
  if ((c >= 0xFDD0 && c < 0xFDF0) || (c & 0xFFFE) == 0xFFFE) return false;
  return true;
}

}  // namespace

struct Face::Impl {
  struct Glyph {
    int x0 = 0, y0 = 0, w = 0, h = 0;  // bitmap box relative to the pen on the baseline
    std::vector<uint8_t> bits;
  };
  // A glyph of one of the face's fonts: font 0 is the face's own, n > 0 the fallback's font n − 1.
  struct Ref {
    int font = 0;
    int glyph = 0;
    bool operator==(const Ref&) const = default;
  };
  // A character's glyph; while pending (the fallback may still load a font that has it), the
  // fallback's generation when it was asked: it is asked again once that has changed.
  struct Mapped {
    Ref ref;
    bool pending = false;
    uint64_t gen = 0;
  };
  // A fallback font at this face's size.
  struct Sub {
    FontSource src;  // keeps the parsed font alive
    const stbtt_fontinfo* info = nullptr;
    float scale = 0;
  };

  FontSource src;  // keeps the parsed font alive
  std::shared_ptr<FontFallback> fallback;
  const stbtt_fontinfo* info = nullptr;
  double px = 0;
  float scale = 0;
  double asc = 0;
  int ascii[128];
  std::unordered_map<char32_t, Mapped> other;
  std::vector<Sub> subs;                       // by fallback font number, filled as met
  std::vector<double> adv;                     // per glyph of the own font; NaN until asked
  std::unordered_map<uint64_t, double> subAdv;  // fallback glyph → device pixels
  std::unordered_map<uint32_t, double> kerns;  // glyph pair → device pixels
  std::unordered_map<uint64_t, Glyph> glyphs;  // font × glyph × quarter-pixel offset → bitmap
  size_t measured = 0;

  static uint64_t key(Ref r) { return uint64_t(uint32_t(r.font)) << 32 | uint32_t(r.glyph); }

  const Sub& sub(int font) {
    size_t i = size_t(font - 1);
    if (i >= subs.size()) subs.resize(i + 1);
    Sub& s = subs[i];
    if (!s.info) {
      s.src = fallback->font(font - 1);
      s.info = &s.src.impl()->info;
      s.scale = stbtt_ScaleForMappingEmToPixels(s.info, float(px));
    }
    return s;
  }
  const stbtt_fontinfo* infoOf(int font) { return font == 0 ? info : sub(font).info; }
  float scaleOf(int font) { return font == 0 ? scale : sub(font).scale; }

  // The glyph of c in the own font, else in a loaded fallback font that has it, else the own
  // font's missing-glyph box (glyph 0).
  Ref glyphOf(char32_t c) {
    if (c < 128) {
      int& g = ascii[c];
      if (g < 0) g = stbtt_FindGlyphIndex(info, int(c));
      return Ref{0, g};
    }
    auto it = other.find(c);
    if (it != other.end() && !(it->second.pending && fallback->generation() != it->second.gen))
      return it->second.ref;
    Mapped m;
    if (it != other.end()) {
      m = it->second;  // pending, and the fallback has news: ask again
    } else {
      m.ref = Ref{0, stbtt_FindGlyphIndex(info, int(c))};
      m.pending = m.ref.glyph == 0 && fallback && drawable(c);
    }
    if (m.pending) {
      // The generation first: a search that ends between the two calls is seen next time.
      m.gen = fallback->generation();
      FontFallback::Found f = fallback->find(c);
      if (f.font >= 0) m.ref = Ref{f.font + 1, stbtt_FindGlyphIndex(sub(f.font + 1).info, int(c))};
      m.pending = f.pending;
    }
    other[c] = m;
    return m.ref;
  }

  double advance(Ref r) {
    if (r.font == 0) {
      int g = r.glyph;
      if (g < 0 || size_t(g) >= adv.size()) return 0;
      double& a = adv[size_t(g)];
      if (std::isnan(a)) {
        int aw = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(info, g, &aw, &lsb);
        a = double(aw) * double(scale);
      }
      return a;
    }
    auto it = subAdv.find(key(r));
    if (it != subAdv.end()) return it->second;
    int aw = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(infoOf(r.font), r.glyph, &aw, &lsb);
    double a = double(aw) * double(scaleOf(r.font));
    subAdv.emplace(key(r), a);
    return a;
  }

  // Kerning within the own font only: pairs across two fonts, or within a fallback font, get none.
  double kernG(Ref a, Ref b) {
    if (a.font != 0 || b.font != 0) return 0;
    uint32_t key = uint32_t(a.glyph) << 16 | uint32_t(b.glyph & 0xFFFF);
    auto it = kerns.find(key);
    if (it != kerns.end()) return it->second;
    double k = double(stbtt_GetGlyphKernAdvance(info, a.glyph, b.glyph)) * double(scale);
    kerns.emplace(key, k);
    return k;
  }

  const Glyph& bitmap(Ref r, int sub) {
    uint64_t k = key(r) << 2 | uint64_t(sub);
    auto it = glyphs.find(k);
    if (it != glyphs.end()) return it->second;
    Glyph gl;
    const stbtt_fontinfo* fi = infoOf(r.font);
    float sc = scaleOf(r.font);
    float shift = float(sub) * 0.25f;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(fi, r.glyph, sc, sc, shift, 0, &x0, &y0, &x1, &y1);
    // A sanity bound: no glyph of this program comes near it.
    if (x1 > x0 && y1 > y0 && x1 - x0 <= 4096 && y1 - y0 <= 4096) {
      gl.x0 = x0;
      gl.y0 = y0;
      gl.w = x1 - x0;
      gl.h = y1 - y0;
      gl.bits.assign(size_t(gl.w) * size_t(gl.h), 0);
      stbtt_MakeGlyphBitmapSubpixel(fi, gl.bits.data(), gl.w, gl.h, gl.w, sc, sc, shift, 0, r.glyph);
    }
    return glyphs.emplace(k, std::move(gl)).first->second;
  }

  template <class Fn>
  void layout(std::string_view s, double x, double y, int dstWidth, Fn&& fn);
};

Face::Face(const FontSource& src, double px, std::shared_ptr<FontFallback> fallback) : impl_(std::make_unique<Impl>()) {
  assert(src.impl() && "a face needs a loaded font source");
  Impl& f = *impl_;
  f.src = src;
  f.fallback = std::move(fallback);
  f.info = &src.impl()->info;
  f.px = px;
  f.scale = stbtt_ScaleForMappingEmToPixels(f.info, float(px));
  int a = 0, d = 0, gap = 0;
  stbtt_GetFontVMetrics(f.info, &a, &d, &gap);
  f.asc = double(a) * double(f.scale);
  std::fill(std::begin(f.ascii), std::end(f.ascii), -1);
  f.adv.assign(size_t(std::max(f.info->numGlyphs, 0)), std::numeric_limits<double>::quiet_NaN());
}

Face::~Face() = default;

double Face::size() const { return impl_->px; }
double Face::ascent() const { return impl_->asc; }
size_t Face::cachedGlyphs() const { return impl_->glyphs.size(); }
size_t Face::measuredChars() const { return impl_->measured; }

double Face::advance(char32_t c) const {
  impl_->measured++;
  return impl_->advance(impl_->glyphOf(c));
}

double Face::kern(char32_t a, char32_t b) const { return impl_->kernG(impl_->glyphOf(a), impl_->glyphOf(b)); }

bool Face::covers(std::string_view s) const {
  for (size_t i = 0; i < s.size();)
    if (impl_->glyphOf(nextRune(s, i)).glyph == 0) return false;
  return true;
}

double Face::measure(std::string_view s) const {
  Impl& f = *impl_;
  double pen = 0;
  Impl::Ref prev{0, -1};
  for (size_t i = 0; i < s.size();) {
    Impl::Ref g = f.glyphOf(nextRune(s, i));
    if (prev.glyph >= 0) pen += f.kernG(prev, g);
    pen += f.advance(g);
    prev = g;
    f.measured++;
  }
  return pen;
}

void Face::pens(std::string_view s, std::vector<double>& out) const {
  Impl& f = *impl_;
  out.clear();
  double pen = 0;
  Impl::Ref prev{0, -1};
  for (size_t i = 0; i < s.size();) {
    Impl::Ref g = f.glyphOf(nextRune(s, i));
    out.push_back(pen);
    if (prev.glyph >= 0) pen += f.kernG(prev, g);
    pen += f.advance(g);
    prev = g;
    f.measured++;
  }
  out.push_back(pen);
}

// Walks s as draw lays it out on a canvas dstWidth pixels wide with the line box's top-left
// corner at (x, y): fn(glyph, left, top) for every glyph bitmap with ink, its top-left pixel at
// (left, top). draw and ink share it, so that ink bounds exactly what draw touches.
template <class Fn>
void Face::Impl::layout(std::string_view s, double x, double y, int dstWidth, Fn&& fn) {
  // A line that starts far outside the canvas shows nothing of itself; such positions would
  // also overflow the int pixel positions below.
  const double reach = 1e8;
  if (!(std::abs(x) < reach && std::abs(y) < reach)) return;
  // The baseline snaps to a whole pixel (crisp horizontal stems); x keeps quarter pixels.
  int base = int(std::floor(y + asc + 0.5));
  double pen = 0;
  Ref prev{0, -1};
  for (size_t i = 0; i < s.size();) {
    // Nothing right of the canvas shows, not even a glyph that reaches back by a few ems.
    if (x + pen > double(dstWidth) + 4 * px) break;
    Ref g = glyphOf(nextRune(s, i));
    if (prev.glyph >= 0) pen += kernG(prev, g);
    double q = std::floor((x + pen) * 4 + 0.5);
    double ix = std::floor(q / 4);
    const Glyph& gl = bitmap(g, int(q - ix * 4));
    if (gl.w > 0) fn(gl, int(ix) + gl.x0, base + gl.y0);
    pen += advance(g);
    prev = g;
  }
}

void Face::draw(Canvas& dst, std::string_view s, double x, double y, Color c) {
  impl_->layout(s, x, y, dst.width(), [&](const Impl::Glyph& gl, int left, int top) {
    dst.mask(left, top, gl.bits.data(), gl.w, gl.h, gl.w, c);
  });
}

Face::Ink Face::ink(std::string_view s, double x, double y, int dstWidth) {
  Ink box;
  impl_->layout(s, x, y, dstWidth, [&](const Impl::Glyph& gl, int left, int top) {
    if (box.x0 >= box.x1) {
      box = Ink{left, top, left + gl.w, top + gl.h};
      return;
    }
    box.x0 = std::min(box.x0, left);
    box.y0 = std::min(box.y0, top);
    box.x1 = std::max(box.x1, left + gl.w);
    box.y1 = std::max(box.y1, top + gl.h);
  });
  return box;
}
