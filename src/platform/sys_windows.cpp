// Local time, stack traces (CaptureStackBackTrace with dbghelp names), MessageBoxW and exit on Windows.
#include <windows.h>
#include <dbghelp.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/error.h"
#include "platform/sys.h"
#include "platform/win.h"

void localTime(int64_t t, std::tm* out, long* offset) {
  __time64_t tt = t;
  _localtime64_s(out, &tt);
  std::tm copy = *out;
  *offset = long(_mkgmtime64(&copy) - tt);
}

std::string stackTrace() {
  void* frames[64];
  USHORT n = CaptureStackBackTrace(0, 64, frames, nullptr);
  HANDLE proc = GetCurrentProcess();
  bool sym = SymInitialize(proc, nullptr, TRUE);
  std::string out;
  alignas(SYMBOL_INFO) char buf[sizeof(SYMBOL_INFO) + 256];
  for (USHORT i = 0; i < n; i++) {
    auto* info = reinterpret_cast<SYMBOL_INFO*>(buf);
    info->SizeOfStruct = sizeof(SYMBOL_INFO);
    info->MaxNameLen = 255;
    DWORD64 disp = 0;
    if (sym && SymFromAddr(proc, DWORD64(frames[i]), &disp, info))
      out += strf("%p %s+0x%llx", frames[i], info->Name, static_cast<unsigned long long>(disp));
    else
      out += strf("%p", frames[i]);
    if (i + 1 < n) out += "\n";
  }
  if (sym) SymCleanup(proc);
  return out;
}

void alert(const std::string& text) {
  MessageBoxW(nullptr, toWide(text).c_str(), L"recomp installer", MB_OK | MB_ICONERROR);
}

void exitNow(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  ExitProcess(UINT(status));
}

std::vector<std::string> commandLine(int argc, char** argv) {
  int n = 0;
  wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!w) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> out;
  for (int i = 0; i < n; i++) out.push_back(fromWide(w[i]));
  LocalFree(w);
  return out;
}
