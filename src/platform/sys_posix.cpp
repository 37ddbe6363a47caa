// Local time, stack traces (glibc's backtrace), the message box (SDL) and exit on POSIX systems.
#include "platform/sys.h"

#include <SDL.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

void localTime(int64_t t, std::tm* out, long* offset) {
  time_t tt = time_t(t);
  localtime_r(&tt, out);
  *offset = out->tm_gmtoff;
}

std::string stackTrace() {
  void* frames[64];
  int n = backtrace(frames, 64);
  char** names = backtrace_symbols(frames, n);
  std::string out;
  for (int i = 0; i < n; i++) {
    out += names ? names[i] : "?";
    if (i + 1 < n) out += "\n";
  }
  std::free(names);
  return out;
}

void alert(const std::string& text) {
  // Fails at once when there is no display; standard error already holds the text then.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "recomp installer", text.c_str(), nullptr);
}

void exitNow(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

std::vector<std::string> commandLine(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }
