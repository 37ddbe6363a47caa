// Local time, stack traces (platform/stack_windows.cpp), MessageBoxW and exit on Windows.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "base/error.h"
#include "platform/sys.h"
#include "platform/win.h"

void localTime(int64_t t, std::tm* out, long* offset) {
  __time64_t tt = t;
  _localtime64_s(out, &tt);
  std::tm copy = *out;
  *offset = long(_mkgmtime64(&copy) - tt);
}

std::string stackTrace() {
  CONTEXT c;
  RtlCaptureContext(&c);
  ULONG_PTR low = 0, high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  DWORD64 frames[StackScratch::maxFrames];
  int n = walkStack(c, low, high, frames, StackScratch::maxFrames);
  auto scratch = std::make_unique<StackScratch>();
  std::string buf(16 * 1024, '\0');
  FixedText text(buf.data(), buf.size());
  addFrames(text, frames, n, *scratch);
  buf.resize(text.size());
  return buf;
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
