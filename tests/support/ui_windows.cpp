// Windows of programs under test on Windows (and Wine): found with EnumWindows, read with BitBlt
// from the window's own device context, clicked with SendInput, keys and drops posted as the
// window's own messages, closed with WM_CLOSE; the pointer parked with SetCursorPos (and under
// Wine with the host's xdotool).
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/canvas.h"
#include "platform/dirs.h"
#include "platform/win.h"
#include "support/procs.h"
#include "support/run.h"
#include "support/ui.h"

bool haveDisplay() {
  // Under Wine a window needs the X display of the host; Windows itself always has one.
  bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return !wine || !getEnv("DISPLAY").empty();
}

namespace {
struct Search {
  std::wstring caption;
  DWORD pid;
  bool visible;  // only windows that are shown
  HWND found = nullptr;
};
BOOL CALLBACK visit(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  wchar_t title[256];
  int n = GetWindowTextW(h, title, 256);
  DWORD owner = 0;
  GetWindowThreadProcessId(h, &owner);
  if (std::wstring(title, size_t(n > 0 ? n : 0)) == s->caption && (s->pid == 0 || owner == s->pid) &&
      (!s->visible || IsWindowVisible(h))) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}
HWND search(const std::string& caption, long long pid, bool visible) {
  Search s{toWide(caption), DWORD(pid), visible};
  EnumWindows(visit, reinterpret_cast<LPARAM>(&s));
  return s.found;
}
}  // namespace

bool answerMessageBox(const std::string& caption, long long pid) {
  HWND box = search(caption, pid, false);
  if (!box) return false;
  return PostMessageW(box, WM_COMMAND, IDOK, 0) != 0;
}

WindowId findWindow(const std::string& title, long long pid) {
  return WindowId(reinterpret_cast<uintptr_t>(search(title, pid, true)));
}

bool capture(WindowId id, Canvas& img) {
  HWND h = reinterpret_cast<HWND>(uintptr_t(id));
  RECT r;
  if (!h || !GetClientRect(h, &r)) return false;
  int w = r.right - r.left, ht = r.bottom - r.top;
  if (w <= 0 || ht <= 0) return false;
  HDC src = GetDC(h);
  if (!src) return false;
  HDC mem = CreateCompatibleDC(src);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -ht;  // top-down rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (mem && bmp) {
    HGDIOBJ old = SelectObject(mem, bmp);
    ok = BitBlt(mem, 0, 0, w, ht, src, 0, 0, SRCCOPY) != 0;
    GdiFlush();
    if (ok) {
      img.resize(w, ht);
      const uint8_t* in = static_cast<const uint8_t*>(bits);
      uint8_t* out = img.pixels();
      for (size_t i = 0; i < size_t(w) * size_t(ht); i++) {
        out[4 * i] = in[4 * i + 2];
        out[4 * i + 1] = in[4 * i + 1];
        out[4 * i + 2] = in[4 * i];
        out[4 * i + 3] = 255;
      }
    }
    SelectObject(mem, old);
  }
  if (bmp) DeleteObject(bmp);
  if (mem) DeleteDC(mem);
  ReleaseDC(h, src);
  return ok;
}

bool clickAt(WindowId id, int x, int y) {
  HWND h = reinterpret_cast<HWND>(uintptr_t(id));
  POINT p{x, y};
  if (!h || !ClientToScreen(h, &p)) return false;
  if (!SetCursorPos(p.x, p.y)) return false;
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  return SendInput(2, in, sizeof(INPUT)) == 2;
}

bool wheelAt(WindowId id, int x, int y, int notches) {
  HWND h = reinterpret_cast<HWND>(uintptr_t(id));
  POINT p{x, y};
  if (!h || !ClientToScreen(h, &p)) return false;
  // The wheel's message carries the pointer in screen coordinates.
  LPARAM at = MAKELPARAM(p.x, p.y);
  for (int i = 0; i < std::abs(notches); i++) {
    WPARAM turn = MAKEWPARAM(0, WORD(short(notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA)));
    if (!PostMessageW(h, WM_MOUSEWHEEL, turn, at)) return false;
    Sleep(60);
  }
  return true;
}

bool parkPointer() {
  bool moved = SetCursorPos(0, 0) != 0;
  if (moved && underWine()) {
    // Under Wine SetCursorPos changes only Wine's own idea of the pointer, not the X display's,
    // whose pointer the program under test then still sees; Wine runs the host's xdotool for that.
    // A window of this process, made once and never shown, holds Wine's connection to the
    // display open: were xdotool its only client, Xvfb would reset when it left, pointer and all.
    static HWND holder = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    moved = holder && runProgram({"/usr/bin/xdotool", "mousemove", "0", "0"}, {}, 10).status == 0;
  }
  return moved;
}

bool resizeWindow(WindowId id, int width, int height) {
  HWND h = reinterpret_cast<HWND>(uintptr_t(id));
  RECT outer, inner;
  if (!h || width <= 0 || height <= 0 || !GetWindowRect(h, &outer) || !GetClientRect(h, &inner)) return false;
  // The frame and title bar keep their size: the outer size is the inside's plus theirs.
  int fw = (outer.right - outer.left) - inner.right, fh = (outer.bottom - outer.top) - inner.bottom;
  return SetWindowPos(h, nullptr, 0, 0, width + fw, height + fh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

bool spoil(WindowId id) {
  HWND h = reinterpret_cast<HWND>(uintptr_t(id));
  RECT r;
  if (!h || !GetClientRect(h, &r)) return false;
  HDC dc = GetDC(h);
  if (!dc) return false;
  HBRUSH b = CreateSolidBrush(RGB(255, 0, 255));
  bool ok = b && FillRect(dc, &r, b) != 0;
  if (b) DeleteObject(b);
  GdiFlush();
  ReleaseDC(h, dc);
  return ok && InvalidateRect(h, nullptr, FALSE) != 0;
}

bool closeWindow(WindowId id) {
  HWND h = reinterpret_cast<HWND>(uintptr_t(id));
  return h && PostMessageW(h, WM_CLOSE, 0, 0) != 0;
}

bool focusWindow(WindowId id) {
  HWND h = reinterpret_cast<HWND>(uintptr_t(id));
  return h && SetForegroundWindow(h) != 0;
}

bool pressKeys(WindowId id, const std::vector<std::string>& keys) {
  HWND h = reinterpret_cast<HWND>(uintptr_t(id));
  if (!h) return false;
  for (const std::string& k : keys) {
    WPARAM vk = k == "Tab" ? VK_TAB : k == "Return" ? VK_RETURN : k == "space" ? VK_SPACE : k == "Escape" ? VK_ESCAPE : 0;
    if (!vk) return false;
    UINT scan = MapVirtualKeyW(UINT(vk), MAPVK_VK_TO_VSC);
    LPARAM down = LPARAM(1 | (scan << 16));
    LPARAM up = LPARAM(down | (1u << 30) | (1u << 31));
    if (!PostMessageW(h, WM_KEYDOWN, vk, down) || !PostMessageW(h, WM_KEYUP, vk, up)) return false;
    Sleep(60);
  }
  return true;
}

bool dropOn(WindowId id, int x, int y, const std::vector<std::string>& paths) {
  HWND h = reinterpret_cast<HWND>(uintptr_t(id));
  DWORD pid = 0;
  if (!h || !GetWindowThreadProcessId(h, &pid)) return false;
  // The drop record as the shell hands it over: DROPFILES, then the wide paths, each ended by a
  // NUL, and one more NUL.
  std::wstring list;
  for (const std::string& p : paths) list += toWide(p) + L'\0';
  list += L'\0';
  std::vector<char> rec(sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
  auto* df = reinterpret_cast<DROPFILES*>(rec.data());
  df->pFiles = sizeof(DROPFILES);
  df->pt = POINT{x, y};
  df->fNC = FALSE;
  df->fWide = TRUE;
  std::memcpy(rec.data() + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));

  // A handle made here means nothing in the window's process: the record is written into it.
  HANDLE proc = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION, FALSE, pid);
  if (!proc) return false;
  void* there = VirtualAllocEx(proc, nullptr, rec.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  bool ok = there && WriteProcessMemory(proc, there, rec.data(), rec.size(), nullptr);
  CloseHandle(proc);
  return ok && PostMessageW(h, WM_DROPFILES, reinterpret_cast<WPARAM>(there), 0);
}
