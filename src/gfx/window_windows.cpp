// The window on Windows: a Win32 window of our own, per-monitor DPI aware (WM_DPICHANGED), the
// close button reported instead of closing, 30 ticks a second (also while the title bar is held
// or dragged), the frame repainted straight into the DIB's own BGRA pixels where it changed, and
// only those parts (or what the system asks to be painted again) blitted with SetDIBitsToDevice;
// game pads through XInput (gfx/xinput_windows.h), read at each tick from the one after the first
// frame was shown on.
#include <windows.h>
#include <shellapi.h>
#include <timeapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/frame.h"
#include "gfx/repaint.h"
#include "gfx/window.h"
#include "gfx/xinput_windows.h"
#include "platform/crash.h"
#include "platform/win.h"

namespace {

// The window that runWindow shows, for nativeWindow.
std::atomic<HWND> shown{nullptr};

// The timer that keeps the ticks going while the system runs its move or size loop.
constexpr UINT_PTR modalTimer = 1;

int64_t counter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

struct Win {
  HWND hwnd = nullptr;
  WindowClient* game = nullptr;
  const WindowOptions* opts = nullptr;
  Input pending;  // input gathered since the last tick
  int cx = 0, cy = 0;
  bool hand = false;
  double scale = 1;
  bool rescaled = false;
  int sw = 0, sh = 0;  // the screen in device pixels, from layout
  Canvas canvas;
  Frame cur;
  Repainter painter;  // the frame in bgra, and where the next one differs from it
  std::vector<uint8_t> bgra;  // the pixels the canvas draws into, in the byte order of DIBs
  int bw = 0, bh = 0;
  // The frame's background (its first, opaque fill; black without one): what the window shows
  // where its inside reaches beyond the frame.
  COLORREF back = RGB(0, 0, 0);
  // The schedule, in performance-counter units: a tick is due once the counter reaches next.
  int64_t period = 0, next = 0;
  bool ticking = false;  // inside a tick (an action that pumps messages must not start another)
  bool ended = false;    // tick asked to end the loop
  bool modal = false;    // the system's move or size loop runs, inside DispatchMessageW
  // The pads: read through slots (a test's, or the system's XInput once loaded) from the tick
  // after the first frame was shown; none when XInput could not be loaded. The system's loads on
  // a thread of its own: loading it and its first answer take some 50 ms under Wine (Proton),
  // where it starts its own device watch, and the window goes on meanwhile.
  XInputSlots* slots = nullptr;
  std::unique_ptr<XInputSlots> systemSlots;
  std::future<std::unique_ptr<XInputSlots>> loading;  // waited for when the loop ends
  XInputPads pads;
  bool presented = false;       // a frame has been shown
  bool padsStarted = false;
  bool devicesChanged = false;  // WM_DEVICECHANGE since the last tick

  void due();
  void tick();
  void present();
  void endModal();
};

// Owns a GDI object (a brush, a region).
template <class H>
class Gdi {
 public:
  explicit Gdi(H h) : h_(h) {}
  Gdi(const Gdi&) = delete;
  Gdi& operator=(const Gdi&) = delete;
  ~Gdi() {
    if (h_) DeleteObject(h_);
  }
  H get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  H h_;
};

// Copies the rows and columns of the DIB inside r (clipped to it) to the same place of dc. Each
// piece goes as a band of whole rows of its own, so that the source needs no offset from the
// DIB's bottom, which top-down DIBs count differently.
void blit(HDC dc, const Win& w, RECT r) {
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, w.bw);
  r.bottom = std::min<LONG>(r.bottom, w.bh);
  if (r.left >= r.right || r.top >= r.bottom) return;
  const int rows = int(r.bottom - r.top);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w.bw;
  bi.bmiHeader.biHeight = -rows;  // top-down rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  const uint8_t* band = w.bgra.data() + size_t(r.top) * size_t(w.bw) * 4;
  SetDIBitsToDevice(dc, r.left, r.top, DWORD(r.right - r.left), DWORD(rows), r.left, 0, 0, UINT(rows), band, &bi,
                    DIB_RGB_COLORS);
}

// The rectangles of the window's update region, read before BeginPaint validates it; the paint
// box alone when the region cannot be read.
std::vector<RECT> updateRects(HWND h) {
  std::vector<RECT> out;
  Gdi<HRGN> rgn(CreateRectRgn(0, 0, 0, 0));
  if (rgn && GetUpdateRgn(h, rgn.get(), FALSE) > NULLREGION) {
    DWORD size = GetRegionData(rgn.get(), 0, nullptr);
    std::vector<uint8_t> mem(size);
    auto* data = reinterpret_cast<RGNDATA*>(mem.data());
    if (size >= sizeof(RGNDATAHEADER) && GetRegionData(rgn.get(), size, data) == size) {
      const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
      out.assign(r, r + data->rdh.nCount);
    }
  }
  return out;
}

Win* self(HWND h) { return reinterpret_cast<Win*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }

void blit(HDC dc, const Win& w, RECT r);

// Runs the tick whose time has come, if any. The frame loop and the timer of the move and size
// loop both come here, so that one schedule holds across the two: no tick is doubled or lost
// when the system's loop starts or ends.
void Win::due() {
  if (ended || ticking || counter() < next) return;
  ticking = true;
  tick();
  ticking = false;
  next += period;
  // After a stall (a blocking action, a suspended process) the schedule starts afresh rather
  // than catching up with a burst of ticks.
  int64_t now = counter();
  if (now - next > period * 4) next = now;
}

// One tick: tick with the input gathered since the last, then the frame drawn and presented.
void Win::tick() {
  Input in = pending;
  pending = Input{};
  if (!in.click) {
    in.x = cx;
    in.y = cy;
  }
  if (loading.valid() && loading.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    systemSlots = loading.get();
    slots = systemSlots.get();
  }
  if (padsStarted && slots) in.pad = pads.poll(*slots, GetForegroundWindow() == hwnd, devicesChanged);
  devicesChanged = false;
  in.at = std::chrono::steady_clock::now();
  if (rescaled) {
    rescaled = false;
    game->layout(opts->w, opts->h, scale, &sw, &sh);
  }
  if (!game->tick(in)) {
    ended = true;
    if (modal) endModal();
    return;
  }
  if (presented && !padsStarted) {
    // Loading XInput (and the libraries it brings) never delays the first frame.
    padsStarted = true;
    if (!slots) {
      loading = std::async(std::launch::async, [] {
        ThreadGuard tg;
        std::unique_ptr<XInputSlots> x = loadXInput();
        XINPUT_STATE s{};
        if (x) (void)x->getState(0, &s);  // the first answer is the slow one
        return x;
      });
    }
  }
  bool h = game->hand();
  if (h != hand) {
    hand = h;
    POINT p;
    GetCursorPos(&p);
    if (WindowFromPoint(p) == hwnd) SetCursor(LoadCursorW(nullptr, hand ? IDC_HAND : IDC_ARROW));
  }
  cur.reset(sw, sh);
  game->draw(cur);
  if (!painter.same(cur)) present();
}

// Repaints the recorded frame straight into the DIB's pixels where it differs from the frame
// there, and has those parts (the whole inside after a new size or background) painted at once.
void Win::present() {
  int w = std::max(cur.width(), 0), h = std::max(cur.height(), 0);
  bool all = false;
  if (w != bw || h != bh || canvas.pixels() != bgra.data()) {
    // New pixels hold no frame yet.
    bgra.assign(size_t(w) * size_t(h) * 4, 0);
    bw = w;
    bh = h;
    canvas.lend(bgra.data(), w, h, w * 4, Canvas::Order::BGRA);
    painter.forget();
    all = true;
  }
  COLORREF was = back;
  back = !cur.ops.empty() && cur.ops[0].kind == Op::Fill && cur.ops[0].c.a == 255
             ? RGB(cur.ops[0].c.r, cur.ops[0].c.g, cur.ops[0].c.b)
             : RGB(0, 0, 0);
  // What lies beyond the frame (an inside larger than the frame) shows the background too.
  all = all || back != was;
  const std::vector<PixelBox>& boxes = painter.paint(cur, canvas);
  presented = true;
  if (all) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
  } else if (!boxes.empty()) {
    // Straight onto the window: a paint message per frame costs more than the blits themselves
    // (under Wine several server round trips). What the system invalidates still comes through
    // WM_PAINT.
    if (HDC dc = GetDC(hwnd)) {
      for (const PixelBox& b : boxes) blit(dc, *this, RECT{b.x0, b.y0, b.x1, b.y1});
      ReleaseDC(hwnd, dc);
    }
  }
}

// Leaves the system's move or size loop, so that the frame loop can end: Windows ends it when
// the window loses the mouse capture (WM_CANCELMODE releases it); Wine's loop watches only the
// input, which Escape ends.
void Win::endModal() {
  KillTimer(hwnd, modalTimer);
  SendMessageW(hwnd, WM_CANCELMODE, 0, 0);
  PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
}

LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Win* w = self(h);
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      break;
    }
    case WM_CLOSE:
      if (w) w->pending.close = true;
      return 0;  // the program decides when to end
    case WM_SETFOCUS:
      if (w) w->pending.focused = true;
      break;
    case WM_DEVICECHANGE:
      // Sent to every top-level window when a device comes or goes (DBT_DEVNODES_CHANGED): a
      // pad plugged in is looked for at once.
      if (w) w->devicesChanged = true;
      break;
    case WM_ENTERSIZEMOVE:
      // Holding or dragging the title bar runs the system's own loop inside DispatchMessageW
      // until the button is released; a timer keeps the ticks and the drawing going meanwhile.
      if (w) {
        w->modal = true;
        SetTimer(h, modalTimer, USER_TIMER_MINIMUM, nullptr);
      }
      break;
    case WM_EXITSIZEMOVE:
      if (w) {
        w->modal = false;
        KillTimer(h, modalTimer);
      }
      break;
    case WM_TIMER:
      if (w && wp == modalTimer) {
        w->due();
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      if (w) {
        w->cx = short(LOWORD(lp));
        w->cy = short(HIWORD(lp));
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (w && !w->pending.click) {
        // A press counts once, at its own position, even when released before the tick.
        w->pending.click = true;
        w->cx = w->pending.x = short(LOWORD(lp));
        w->cy = w->pending.y = short(HIWORD(lp));
      }
      return 0;
    case WM_MOUSEWHEEL:
      // In notches of WHEEL_DELTA; finer wheels and touchpads send fractions of one.
      if (w) w->pending.wheel += double(GET_WHEEL_DELTA_WPARAM(wp)) / WHEEL_DELTA;
      return 0;
    // Keys and dropped files (the window takes drops: DragAcceptFiles) go into the tick's input.
    case WM_KEYDOWN:
      if (w) {
        bool repeat = (lp & (1L << 30)) != 0;  // the key was already down: a held key repeating
        switch (wp) {
          case VK_TAB: w->pending.keys.push_back(GetKeyState(VK_SHIFT) < 0 ? Key::BackTab : Key::Tab); break;
          // A held key must not run a button again and again.
          case VK_RETURN:
            if (!repeat) w->pending.keys.push_back(Key::Enter);
            break;
          case VK_SPACE:
            if (!repeat) w->pending.keys.push_back(Key::Space);
            break;
          case VK_ESCAPE:
            if (!repeat) w->pending.keys.push_back(Key::Escape);
            break;
          default: break;
        }
      }
      return 0;
    case WM_DROPFILES: {
      auto drop = reinterpret_cast<HDROP>(wp);
      if (w) {
        UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < n; i++) {
          UINT len = DragQueryFileW(drop, i, nullptr, 0);
          std::wstring p(size_t(len) + 1, L'\0');
          UINT got = DragQueryFileW(drop, i, p.data(), len + 1);
          if (got == 0) continue;
          p.resize(got);
          w->pending.drops.push_back(fromWide(p));
        }
      }
      DragFinish(drop);
      return 0;
    }
    case WM_SETCURSOR:
      if (w && LOWORD(lp) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, w->hand ? IDC_HAND : IDC_ARROW));
        return TRUE;
      }
      break;
    case WM_DPICHANGED:
      if (w) {
        w->scale = HIWORD(wp) / 96.0;
        w->rescaled = true;
        auto* r = reinterpret_cast<RECT*>(lp);
        SetWindowPos(h, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      std::vector<RECT> parts = updateRects(h);
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (parts.empty()) parts.push_back(ps.rcPaint);
      if (w && !w->bgra.empty())
        for (const RECT& r : parts) blit(dc, *w, r);
      if (w) {
        // An inside larger than the frame (the window made larger than its design, or the frame
        // not drawn yet): the rest in the background colour. The frame itself is clipped at the
        // right and bottom by the device context, never scaled.
        RECT in{};
        GetClientRect(h, &in);
        Gdi<HBRUSH> b(CreateSolidBrush(w->back));
        RECT right{w->bw, 0, in.right, in.bottom}, below{0, w->bh, std::min<LONG>(w->bw, in.right), in.bottom};
        if (b && right.left < right.right && right.top < right.bottom) FillRect(dc, &right, b.get());
        if (b && below.left < below.right && below.top < below.bottom) FillRect(dc, &below, b.get());
      }
      EndPaint(h, &ps);
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The outer size for a client area of w × h device pixels at dpi.
SIZE outer(int w, int h, UINT dpi) {
  RECT r{0, 0, w, h};
  using AdjustFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static auto adjust =
      reinterpret_cast<AdjustFn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  if (adjust) adjust(&r, style, FALSE, 0, dpi);
  else AdjustWindowRectEx(&r, style, FALSE, 0);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

UINT dpiOf(HWND h) {
  using DpiFn = UINT(WINAPI*)(HWND);
  static auto get = reinterpret_cast<DpiFn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  UINT d = get ? get(h) : 96;
  return d ? d : 96;
}

// timeBeginPeriod(1) for the life of the loop, so that waits of 33 ms are not rounded to 47.
struct TimerResolution {
  TimerResolution() { timeBeginPeriod(1); }
  ~TimerResolution() { timeEndPeriod(1); }
};

// Owns a window; destroys it on every way out of the loop.
class Window {
 public:
  explicit Window(HWND h) : h_(h) {}
  Window(Window&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Window& operator=(Window&&) = delete;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window() {
    if (h_) {
      shown.store(nullptr);
      DestroyWindow(h_);
    }
  }
  HWND get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HWND h_;
};

}  // namespace

Error runWindow(WindowClient& game, const WindowOptions& ws) { return runWindowWith(game, ws, nullptr); }

Error runWindowWith(WindowClient& game, const WindowOptions& ws, XInputSlots* slots) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"RecompInstaller";
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return winErr("RegisterClassEx", "");

  Win w;
  w.game = &game;
  w.opts = &ws;
  w.slots = slots;
  w.painter.setWhole(ws.wholeFrames);
  std::wstring title = toWide(ws.title);
  // Destroyed before w, which its window procedure reads.
  Window window(CreateWindowExW(0, wc.lpszClassName, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, ws.w,
                                ws.h, nullptr, nullptr, inst, &w));
  if (!window) return winErr("CreateWindowEx", "");
  HWND hwnd = window.get();
  w.hwnd = hwnd;
  shown.store(hwnd);
  DragAcceptFiles(hwnd, TRUE);
  UINT dpi = dpiOf(hwnd);
  w.scale = dpi / 96.0;
  game.layout(ws.w, ws.h, w.scale, &w.sw, &w.sh);
  SIZE o = outer(int(ws.w * w.scale), int(ws.h * w.scale), dpi);
  SetWindowPos(hwnd, nullptr, 0, 0, o.cx, o.cy, SWP_NOMOVE | SWP_NOZORDER);
  ShowWindow(hwnd, SW_SHOW);
  if (ws.opened) ws.opened();

  TimerResolution timer;
  LARGE_INTEGER freq;
  QueryPerformanceFrequency(&freq);
  w.period = freq.QuadPart / (ws.tps > 0 ? ws.tps : 30);
  w.next = counter();

  while (!w.ended) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) return {};
      TranslateMessage(&m);
      DispatchMessageW(&m);  // may run the system's move or size loop, which ticks by the timer
    }
    w.due();
    if (w.ended) break;
    // Messages are handled as they come; the next tick waits for its time.
    int64_t now = counter();
    if (now < w.next) {
      DWORD rest = DWORD((w.next - now) * 1000 / freq.QuadPart);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, rest, QS_ALLINPUT);
    }
  }
  return {};
}

void* nativeWindow() { return shown.load(); }
