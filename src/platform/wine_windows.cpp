// Wine's ntdll exports wine_get_version; Windows' never does.
#include <windows.h>

#include "platform/wine.h"

bool runningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
