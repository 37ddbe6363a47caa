// Windows of programs under test on Windows: FindWindowW and the dialog's OK command.
#include <windows.h>

#include "platform/dirs.h"
#include "platform/win.h"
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
  HWND found = nullptr;
};
BOOL CALLBACK visit(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  wchar_t title[256];
  int n = GetWindowTextW(h, title, 256);
  DWORD owner = 0;
  GetWindowThreadProcessId(h, &owner);
  if (std::wstring(title, size_t(n > 0 ? n : 0)) == s->caption && (s->pid == 0 || owner == s->pid)) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

bool answerMessageBox(const std::string& caption, long long pid) {
  Search s{toWide(caption), DWORD(pid)};
  EnumWindows(visit, reinterpret_cast<LPARAM>(&s));
  if (!s.found) return false;
  return PostMessageW(s.found, WM_COMMAND, IDOK, 0) != 0;
}
