// The window on Linux with SDL2: a fixed-size window, 30 ticks a second, the frame repainted and
// presented only where it differs from the last one (so an idle window costs almost nothing, and
// a moving progress bar little more);
// keys, game pads (SDL's game controller API, started once the first frame is on the screen) and
// dropped files go into the tick's input. The frame is drawn straight into the window's
// own surface (shared memory on X11) when its pixels are 32-bit RGBA or BGRA, as they are on every
// usual display; other formats get a canvas of ours converted into the surface. No GPU renderer
// is needed for a CPU-drawn image, and making one (a GL context, software GL under Xvfb) costs
// more than the whole start.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/frame.h"
#include "gfx/repaint.h"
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
using ControllerPtr = std::unique_ptr<SDL_GameController, SdlFree<SDL_GameController, SDL_GameControllerClose>>;

// SDL_Init and SDL_Quit as a pair.
struct SdlVideo {
  bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  ~SdlVideo() {
    if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

// The game pads: SDL's game controller subsystem, started by start() (it reads the system's
// input devices, which the first frame does not wait for), and the controllers open. Each one is
// opened when SDL announces it (at the start for those already there, later for one plugged in)
// and closed when it is pulled out, which takes its buttons and stick with it.
class SdlPads {
 public:
  SdlPads() = default;
  SdlPads(const SdlPads&) = delete;
  SdlPads& operator=(const SdlPads&) = delete;
  ~SdlPads() {
    open_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  bool started() const { return tried_; }
  // Starts the subsystem, once; without it (no input devices to read) there are simply no pads.
  void start() {
    tried_ = true;
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  }

  void handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_CONTROLLERDEVICEADDED: {
        // which: a device index. One already open (announced twice) is not opened again.
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(ev.cdevice.which);
        for (const ControllerPtr& c : open_)
          if (instance(c.get()) == id) return;
        if (SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which)) open_.emplace_back(c);
        break;
      }
      case SDL_CONTROLLERDEVICEREMOVED:
        // which: an instance id.
        open_.erase(std::remove_if(open_.begin(), open_.end(),
                                   [&](const ControllerPtr& c) { return instance(c.get()) == ev.cdevice.which; }),
                    open_.end());
        break;
      case SDL_CONTROLLERBUTTONDOWN: pressed_ |= bit(ev.cbutton.button); break;
      default: break;
    }
  }

  // The pads for this tick: nothing while the window lacks the keyboard focus (SDL passes no
  // press on then, and a held direction must not go on moving the focus behind another window).
  PadInput take(bool focused) {
    PadInput p;
    if (focused) {
      p.pressed = pressed_;
      double lean = -1;
      for (const ControllerPtr& c : open_) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++)
          if (SDL_GameControllerGetButton(c.get(), SDL_GameControllerButton(b))) p.held |= bit(uint8_t(b));
        float x = axis(c.get(), SDL_CONTROLLER_AXIS_LEFTX), y = axis(c.get(), SDL_CONTROLLER_AXIS_LEFTY);
        if (double l = double(x) * x + double(y) * y; l > lean) {
          lean = l;
          p.x = x;
          p.y = y;
        }
      }
    }
    pressed_ = 0;
    return p;
  }

 private:
  static SDL_JoystickID instance(SDL_GameController* c) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  }
  // SDL's axes run from -32768 to 32767, y downwards.
  static float axis(SDL_GameController* c, SDL_GameControllerAxis a) {
    return std::clamp(float(SDL_GameControllerGetAxis(c, a)) / 32767.0f, -1.0f, 1.0f);
  }
  static uint8_t bit(uint8_t button) {
    switch (button) {
      case SDL_CONTROLLER_BUTTON_DPAD_UP: return padUp;
      case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return padDown;
      case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return padLeft;
      case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return padRight;
      case SDL_CONTROLLER_BUTTON_A: return padA;
      case SDL_CONTROLLER_BUTTON_B: return padB;
      case SDL_CONTROLLER_BUTTON_START: return padStart;
      default: return 0;
    }
  }

  bool tried_ = false, started_ = false;
  std::vector<ControllerPtr> open_;
  uint8_t pressed_ = 0;  // buttons that went down since the last tick
};

Error sdlErr(const char* what) { return Error(strf("%s: %s", what, SDL_GetError())); }

// SDL falls back to a video driver that shows nothing (offscreen, dummy) when no display can be
// reached: the installer would then run unseen, with no word, until killed. That is a failure,
// unless SDL_VIDEODRIVER asked for such a driver on purpose. The error names the display problem.
Error noDisplay() {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && *asked) return {};
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return {};
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  if ((!x || !*x) && (!wl || !*wl))
    return Error("opening the display: there is no display to show the window on (DISPLAY is not set)");
  return Error(strf("opening the display: the display %s could not be reached", x && *x ? x : wl));
}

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

}  // namespace

Error runWindow(WindowClient& game, const WindowOptions& ws) {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The system's own framebuffer (shared memory on X11), not a GL texture behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A pad pressed while another program has the focus is for that program.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
  SdlVideo video;
  if (!video.ok) return sdlErr("opening the display");
  if (Error e = noDisplay()) return e;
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
  game.layout(ws.w, ws.h, scale, &sw, &sh);
  if (ws.opened) ws.opened();

  Canvas canvas;
  Frame cur;
  Repainter painter;
  painter.setWhole(ws.wholeFrames);
  CursorPtr arrow(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW));
  CursorPtr handCursor(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND));
  bool handShown = false;
  SdlPads pads;  // closed before the video subsystem ends
  bool presented = false;  // a frame has been on the screen

  // The surface drawn last, while its pixels still hold that frame.
  SDL_Surface* drawn = nullptr;
  void* drawnPixels = nullptr;
  bool lent = false;  // the canvas draws into the surface's pixels
  std::vector<SDL_Rect> rects;

  // Paints frame f into the window's surface where it differs from the frame there, and shows
  // those parts (all of it when showAll): straight into the surface's pixels when it can, else
  // onto a canvas of ours converted into the surface. The surface has whatever size the window
  // has now - the system or the user may have made it smaller or larger than the frame - so the
  // frame is painted at the surface's own size: clipped at the right and bottom, never scaled,
  // and the frame's background fill covers what lies beyond it. f is left holding the frame
  // before (Repainter::paint).
  auto paint = [&](Frame& f, bool showAll) -> Error {
    SDL_Surface* dst = SDL_GetWindowSurface(win.get());
    if (!dst) return sdlErr("reaching the window's image");
    if (dst->w <= 0 || dst->h <= 0) {
      painter.forget();  // a window with no inside: nothing to show, everything to paint later
      return {};
    }
    if (SDL_MUSTLOCK(dst) && SDL_LockSurface(dst) != 0) return sdlErr("reaching the window's image");
    // A surface other than the one painted last holds nothing of ours. SDL makes a new one after
    // a size change, which may come back at the same addresses: the size event says so too.
    if (dst != drawn || dst->pixels != drawnPixels) painter.forget();
    Canvas::Order order;
    const std::vector<PixelBox>* boxes = nullptr;
    if (orderOf(dst, &order)) {
      canvas.lend(static_cast<uint8_t*>(dst->pixels), dst->w, dst->h, dst->pitch, order);
      lent = true;
      boxes = &painter.paint(f, canvas);
    } else {
      if (lent) {
        canvas = Canvas();  // pixels of our own again, which hold no frame yet
        painter.forget();
      }
      lent = false;
      canvas.resize(dst->w, dst->h);
      boxes = &painter.paint(f, canvas);
      for (const PixelBox& b : *boxes) {
        const uint8_t* from = canvas.pixels() + size_t(b.y0) * size_t(canvas.stride()) + size_t(b.x0) * 4;
        uint8_t* to = static_cast<uint8_t*>(dst->pixels) + size_t(b.y0) * size_t(dst->pitch) +
                      size_t(b.x0) * size_t(dst->format->BytesPerPixel);
        (void)SDL_ConvertPixels(b.x1 - b.x0, b.y1 - b.y0, SDL_PIXELFORMAT_ABGR8888, from, canvas.stride(),
                                dst->format->format, to, dst->pitch);
      }
    }
    drawn = dst;
    drawnPixels = dst->pixels;
    if (SDL_MUSTLOCK(dst)) SDL_UnlockSurface(dst);
    presented = true;
    if (showAll || (boxes->size() == 1 && (*boxes)[0] == PixelBox{0, 0, dst->w, dst->h})) {
      SDL_UpdateWindowSurface(win.get());
    } else if (!boxes->empty()) {
      rects.clear();
      for (const PixelBox& b : *boxes) rects.push_back(SDL_Rect{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
      SDL_UpdateWindowSurfaceRects(win.get(), rects.data(), int(rects.size()));
    }
    return {};
  };

  const uint64_t freq = SDL_GetPerformanceFrequency();
  const uint64_t period = freq / uint64_t(ws.tps > 0 ? ws.tps : 30);
  uint64_t next = SDL_GetPerformanceCounter();
  int cx = 0, cy = 0;
  for (;;) {
    Input in;
    bool exposed = false;  // the window's inside must be shown again
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      switch (ev.type) {
        case SDL_QUIT: in.close = true; break;
        case SDL_WINDOWEVENT:
          if (ev.window.event == SDL_WINDOWEVENT_CLOSE) in.close = true;
          // A new size gives the window a new surface, which must be painted whole even when the
          // frame is the same; an exposed window shows its surface again.
          if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) painter.forget();
          if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            exposed = true;
          if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) in.focused = true;
          break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN: pads.handle(ev); break;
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
        case SDL_MOUSEWHEEL: {
          // In notches, fractions from touchpads included; "flipped" devices report the other way.
          double turn = double(ev.wheel.preciseY);
          in.wheel += ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -turn : turn;
          break;
        }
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
    in.pad = pads.take(SDL_GetKeyboardFocus() == win.get());
    in.at = std::chrono::steady_clock::now();

    if (double s = scaleNow(); s != scale) {
      scale = s;
      game.layout(ws.w, ws.h, scale, &sw, &sh);
    }
    if (!game.tick(in)) break;
    // The pads from the tick after the first frame was shown on: their start (a look through the
    // system's input devices) never delays that frame.
    if (presented && !pads.started()) pads.start();

    bool hand = game.hand();
    if (hand != handShown) {
      SDL_SetCursor(hand ? handCursor.get() : arrow.get());
      handShown = hand;
    }

    cur.reset(sw, sh);
    game.draw(cur);
    if (!painter.same(cur)) {
      if (Error e = paint(cur, exposed)) return e;
    } else if (exposed) {
      // The surface still holds the frame unless the system made a new one meanwhile.
      SDL_Surface* dst = SDL_GetWindowSurface(win.get());
      if (dst && dst == drawn && dst->pixels == drawnPixels) {
        SDL_UpdateWindowSurface(win.get());
      } else {
        painter.forget();
        if (Error e = paint(cur, true)) return e;
      }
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

// The desktop's dialogs are programs of their own, which no window of ours can own.
void* nativeWindow() { return nullptr; }
