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

bool answerMessageBox(const std::string& caption) {
  HWND h = FindWindowW(nullptr, toWide(caption).c_str());
  if (!h) return false;
  return PostMessageW(h, WM_COMMAND, IDOK, 0) != 0;
}
