// The window on Linux with SDL2: a fixed-size window, 30 ticks a second, the frame rasterized and
// presented only when it differs from the last one (so an idle window costs almost nothing);
// keys and dropped files go into the tick's input. The frame is drawn straight into the window's
// own surface (shared memory on X11) when its pixels are 32-bit RGBA or BGRA, as they are on every
// usual display; other formats get a canvas of ours converted into the surface. No GPU renderer
// is needed for a CPU-drawn image, and making one (a GL context, software GL under Xvfb) costs
// more than the whole start.
#include <SDL.h>

#include <cstring>
#include <memory>

#include "gfx/canvas.h"
#include "gfx/frame.h"
#include "gfx/window.h"

namespace {

template <class T, void (*Free)(T*)>
struct SdlFree {
  void operator()(T* p) const {
    if (p) Free(p);
  }
};
using WindowPtr = std::unique_ptr<SDL_Window, SdlFree<SDL_Window, SDL_DestroyWindow>>;
using CursorPtr = std::unique_ptr<SDL_Cursor, SdlFree<SDL_Cursor, SDL_FreeCursor>>;

// SDL_Init and SDL_Quit as a pair.
struct SdlVideo {
  bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  ~SdlVideo() {
    if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

Error sdlErr(const char* what) { return Error(strf("%s: %s", what, SDL_GetError())); }

// The byte order of the surface's pixels when the canvas can draw into them as they are.
bool orderOf(const SDL_Surface* s, Canvas::Order* order) {
  if (!s->format || s->format->BytesPerPixel != 4) return false;
  uint32_t v = SDL_MapRGBA(s->format, 1, 2, 3, 255);
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  if (b[0] == 1 && b[1] == 2 && b[2] == 3) *order = Canvas::Order::RGBA;
  else if (b[0] == 3 && b[1] == 2 && b[2] == 1) *order = Canvas::Order::BGRA;
  else return false;
  return true;
}

// Whether the frame starts by covering every pixel (the window's background fill does).
bool coversAll(const Frame& f) { return !f.ops.empty() && f.ops[0].kind == Op::Fill && f.ops[0].c.a == 255; }

}  // namespace

Error runWindow(Game& game, const WindowOptions& ws) {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The system's own framebuffer (shared memory on X11), not a GL texture behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SdlVideo video;
  if (!video.ok) return sdlErr("opening the display");
  // Dropped files; set before the window is made, which then announces that it takes drops.
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  WindowPtr win(SDL_CreateWindow(ws.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ws.w, ws.h,
                                 SDL_WINDOW_ALLOW_HIGHDPI));
  if (!win) return sdlErr("making the window");

  // The scale: device pixels of the drawable per window unit (above 1 on high-density outputs).
  auto scaleNow = [&] {
    int dw = 0, dh = 0, ww = 0, wh = 0;
    SDL_GetWindowSizeInPixels(win.get(), &dw, &dh);
    SDL_GetWindowSize(win.get(), &ww, &wh);
    return ww > 0 && dw > 0 ? double(dw) / double(ww) : 1.0;
  };
  double scale = scaleNow();
  int sw = 0, sh = 0;
  game.Layout(ws.w, ws.h, scale, &sw, &sh);
  if (ws.opened) ws.opened();

  Canvas canvas;
  Frame last, cur;
  bool haveFrame = false;
  CursorPtr arrow(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW));
  CursorPtr handCursor(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND));
  bool handShown = false;

  // The surface drawn last, while its pixels still hold that frame.
  SDL_Surface* drawn = nullptr;
  void* drawnPixels = nullptr;
  bool lent = false;  // the canvas draws into the surface's pixels

  // Draws frame f into the window's surface and shows it: straight into the surface's pixels
  // when it can, else onto the canvas and converted.
  auto paint = [&](const Frame& f) -> Error {
    SDL_Surface* dst = SDL_GetWindowSurface(win.get());
    if (!dst) return sdlErr("reaching the window's image");
    Canvas::Order order;
    if (dst->w >= f.width() && dst->h >= f.height() && orderOf(dst, &order)) {
      if (SDL_MUSTLOCK(dst) && SDL_LockSurface(dst) != 0) return sdlErr("reaching the window's image");
      bool fresh = dst != drawn || dst->pixels != drawnPixels;
      canvas.lend(static_cast<uint8_t*>(dst->pixels), f.width(), f.height(), dst->pitch, order);
      lent = true;
      // A new surface holds nothing of ours yet: a frame that does not cover it starts from the
      // transparent black of a new canvas, as it would on a canvas of our own.
      if (fresh && !coversAll(f)) canvas.fill(Color{});
      rasterize(f, canvas);
      if (SDL_MUSTLOCK(dst)) SDL_UnlockSurface(dst);
      drawn = dst;
      drawnPixels = dst->pixels;
      SDL_UpdateWindowSurface(win.get());
      return {};
    }
    drawn = nullptr;
    if (lent) canvas = Canvas();  // pixels of our own again
    lent = false;
    rasterize(f, canvas);
    if (canvas.width() == 0) return {};
    SDL_Rect r{0, 0, canvas.width(), canvas.height()};
    if (SDL_ConvertPixels(canvas.width(), canvas.height(), SDL_PIXELFORMAT_ABGR8888, canvas.pixels(),
                          canvas.width() * 4, dst->format->format, dst->pixels, dst->pitch) != 0) {
      // A surface smaller than the canvas (a window the system shrank): show what fits.
      SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(canvas.pixels()), canvas.width(),
                                                            canvas.height(), 32, canvas.width() * 4,
                                                            SDL_PIXELFORMAT_ABGR8888);
      if (src) {
        SDL_BlitSurface(src, &r, dst, nullptr);
        SDL_FreeSurface(src);
      }
    }
    SDL_UpdateWindowSurface(win.get());
    return {};
  };

  const uint64_t freq = SDL_GetPerformanceFrequency();
  const uint64_t period = freq / uint64_t(ws.tps > 0 ? ws.tps : 30);
  uint64_t next = SDL_GetPerformanceCounter();
  int cx = 0, cy = 0;
  for (;;) {
    Input in;
    bool exposed = false;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      switch (ev.type) {
        case SDL_QUIT: in.close = true; break;
        case SDL_WINDOWEVENT:
          if (ev.window.event == SDL_WINDOWEVENT_CLOSE) in.close = true;
          if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) exposed = true;
          if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) in.focused = true;
          break;
        case SDL_MOUSEMOTION:
          cx = int(ev.motion.x * scale);
          cy = int(ev.motion.y * scale);
          break;
        case SDL_KEYDOWN: {
          bool shift = (ev.key.keysym.mod & KMOD_SHIFT) != 0;
          bool repeat = ev.key.repeat != 0;
          switch (ev.key.keysym.sym) {
            case SDLK_TAB: in.keys.push_back(shift ? Key::BackTab : Key::Tab); break;
            // A held key must not run a button again and again.
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
              if (!repeat) in.keys.push_back(Key::Enter);
              break;
            case SDLK_SPACE:
              if (!repeat) in.keys.push_back(Key::Space);
              break;
            case SDLK_ESCAPE:
              if (!repeat) in.keys.push_back(Key::Escape);
              break;
            default: break;
          }
          break;
        }
        case SDL_DROPFILE:
          if (ev.drop.file) {
            in.drops.emplace_back(ev.drop.file);
            SDL_free(ev.drop.file);
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
          // A press counts once, at its own position, even when it was released before the tick.
          if (ev.button.button == SDL_BUTTON_LEFT && !in.click) {
            in.click = true;
            cx = int(ev.button.x * scale);
            cy = int(ev.button.y * scale);
            in.x = cx;
            in.y = cy;
          }
          break;
        default: break;
      }
    }
    if (!in.click) {
      in.x = cx;
      in.y = cy;
    }

    if (double s = scaleNow(); s != scale) {
      scale = s;
      game.Layout(ws.w, ws.h, scale, &sw, &sh);
    }
    if (!game.Update(in)) break;

    bool hand = game.hand();
    if (hand != handShown) {
      SDL_SetCursor(hand ? handCursor.get() : arrow.get());
      handShown = hand;
    }

    cur.reset(sw, sh);
    game.Draw(cur);
    if (!haveFrame || !(cur == last)) {
      if (Error e = paint(cur)) return e;
      std::swap(last, cur);
      haveFrame = true;
    } else if (exposed) {
      // The surface still holds the frame unless the system made a new one meanwhile.
      SDL_Surface* dst = SDL_GetWindowSurface(win.get());
      if (dst && dst == drawn && dst->pixels == drawnPixels) SDL_UpdateWindowSurface(win.get());
      else if (Error e = paint(last)) return e;
    }

    next += period;
    uint64_t now = SDL_GetPerformanceCounter();
    if (now < next) {
      SDL_Delay(uint32_t((next - now) * 1000 / freq));
    } else if (now - next > period * 4) {
      next = now;  // fell far behind (a long action): do not rush to catch up
    }
  }
  return {};
}
