// The window on Windows: a Win32 window of our own, per-monitor DPI aware (WM_DPICHANGED), the
// close button reported instead of closing, 30 ticks a second, the canvas blitted with
// SetDIBitsToDevice only when the recorded frame changed.
#include <windows.h>
#include <shellapi.h>
#include <timeapi.h>

#include <string>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/frame.h"
#include "gfx/window.h"
#include "platform/win.h"

namespace {

struct Win {
  HWND hwnd = nullptr;
  Input pending;  // input gathered since the last tick
  int cx = 0, cy = 0;
  bool hand = false;
  double scale = 1;
  bool rescaled = false;
  std::vector<uint8_t> bgra;  // the canvas in the byte order that DIBs use
  int bw = 0, bh = 0;
};

Win* self(HWND h) { return reinterpret_cast<Win*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }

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
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (w && !w->bgra.empty()) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w->bw;
        bi.bmiHeader.biHeight = -w->bh;  // top-down rows
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, DWORD(w->bw), DWORD(w->bh), 0, 0, 0, UINT(w->bh), w->bgra.data(), &bi,
                          DIB_RGB_COLORS);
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

}  // namespace

Error runWindow(Game& game, const WindowSpec& ws) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"RecompInstaller";
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return winErr("RegisterClassEx", "");

  Win w;
  std::wstring title = toWide(ws.title);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, ws.w,
                              ws.h, nullptr, nullptr, inst, &w);
  if (!hwnd) return winErr("CreateWindowEx", "");
  w.hwnd = hwnd;
  DragAcceptFiles(hwnd, TRUE);
  UINT dpi = dpiOf(hwnd);
  w.scale = dpi / 96.0;
  int sw = 0, sh = 0;
  game.Layout(ws.w, ws.h, w.scale, &sw, &sh);
  SIZE o = outer(int(ws.w * w.scale), int(ws.h * w.scale), dpi);
  SetWindowPos(hwnd, nullptr, 0, 0, o.cx, o.cy, SWP_NOMOVE | SWP_NOZORDER);
  ShowWindow(hwnd, SW_SHOW);

  TimerResolution timer;
  Canvas canvas;
  Frame last, cur;
  bool haveFrame = false;
  LARGE_INTEGER freq, now;
  QueryPerformanceFrequency(&freq);
  const int64_t period = freq.QuadPart / (ws.tps > 0 ? ws.tps : 30);
  QueryPerformanceCounter(&now);
  int64_t next = now.QuadPart;

  for (;;) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) return {};
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    Input in = w.pending;
    w.pending = Input{};
    if (!in.click) {
      in.x = w.cx;
      in.y = w.cy;
    }
    if (w.rescaled) {
      w.rescaled = false;
      game.Layout(ws.w, ws.h, w.scale, &sw, &sh);
    }
    if (!game.Update(in)) break;
    bool hand = game.hand();
    if (hand != w.hand) {
      w.hand = hand;
      POINT p;
      GetCursorPos(&p);
      if (WindowFromPoint(p) == hwnd) SetCursor(LoadCursorW(nullptr, hand ? IDC_HAND : IDC_ARROW));
    }

    cur.reset(sw, sh);
    game.Draw(cur);
    if (!haveFrame || !(cur == last)) {
      rasterize(cur, canvas);
      w.bw = canvas.width();
      w.bh = canvas.height();
      w.bgra.resize(size_t(w.bw) * size_t(w.bh) * 4);
      const uint8_t* s = canvas.pixels();
      for (size_t i = 0; i < w.bgra.size(); i += 4) {
        w.bgra[i] = s[i + 2];
        w.bgra[i + 1] = s[i + 1];
        w.bgra[i + 2] = s[i];
        w.bgra[i + 3] = 255;
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateWindow(hwnd);
      std::swap(last, cur);
      haveFrame = true;
    }

    next += period;
    QueryPerformanceCounter(&now);
    if (now.QuadPart < next) {
      // Messages are handled as they come; the tick waits for its time.
      for (;;) {
        QueryPerformanceCounter(&now);
        if (now.QuadPart >= next) break;
        DWORD rest = DWORD((next - now.QuadPart) * 1000 / freq.QuadPart);
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, rest, QS_ALLINPUT) == WAIT_OBJECT_0) {
          MSG m2;
          while (PeekMessageW(&m2, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m2);
            DispatchMessageW(&m2);
          }
        }
      }
    } else if (now.QuadPart - next > period * 4) {
      next = now.QuadPart;
    }
  }
  DestroyWindow(hwnd);
  return {};
}
