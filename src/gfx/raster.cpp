// Turning a recorded frame into pixels, and pixels into PNG bytes.
#include <algorithm>
#include <cmath>
#include <utility>

#include "gfx/canvas.h"
#include "gfx/font.h"
#include "gfx/frame.h"
#include "gfx/png.h"
#include "gfx/repaint.h"
#include "platform/fs.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

void rasterize(const Frame& f, Canvas& dst) {
  dst.resize(f.width(), f.height());
  paintOnto(f, dst);
}

void paintOp(const Op& op, Canvas& dst) {
  switch (op.kind) {
    case Op::Fill: dst.fill(op.c); break;
    case Op::Rect: dst.rect(op.x, op.y, op.w, op.h, op.c); break;
    case Op::Circle: dst.circle(op.x, op.y, op.w, op.c); break;
    case Op::Text:
      if (op.face) op.face->draw(dst, op.s, op.x, op.y, op.c);
      break;
    case Op::Clip: break;
  }
}

void paintOnto(const Frame& f, Canvas& dst) {
  for (const Op& op : f.ops) {
    if (op.kind == Op::Clip) {
      PixelBox c = clipOf(op, dst.width(), dst.height());
      dst.clip(c.x0, c.y0, c.x1, c.y1);
      continue;
    }
    paintOp(op, dst);
  }
  dst.unclip();
}

std::string encodePng(const Canvas& c) {
  std::string out;
  if (c.width() <= 0 || c.height() <= 0) return out;
  auto append = [](void* ctx, void* data, int n) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(n));
  };
  if (c.order() != Canvas::Order::RGBA) return out;  // only the window's own surface is in another order
  if (!stbi_write_png_to_func(append, &out, c.width(), c.height(), 4, c.pixels(), c.stride())) out.clear();
  return out;
}

Error savePng(const Canvas& c, const std::string& path, int mode) {
  std::string png = encodePng(c);
  if (png.empty()) return Error("encoding " + path + ": the image is empty");
  auto f = File::open(path, File::Write | File::Create | File::Trunc, mode);
  if (!f.ok()) return f.error();
  if (Error e = f->write(png)) return e;
  return f->close();
}
