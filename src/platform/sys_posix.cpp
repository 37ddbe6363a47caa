// Local time, stack traces (glibc's backtrace, frames named through dladdr), the message box (SDL)
// and exit on POSIX systems.
#include "platform/sys.h"

#include <SDL.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>

#include "platform/unix.h"

void localTime(int64_t t, std::tm* out, long* offset) {
  time_t tt = time_t(t);
  localtime_r(&tt, out);
  *offset = out->tm_gmtoff;
}

void addFrames(FixedText& out, void* const* frames, int n, int exact) {
  for (int i = 0; i < n; i++) {
    if (i > 0) out.add("\n");
    uintptr_t at = uintptr_t(frames[i]);
    uintptr_t look = i == exact || at == 0 ? at : at - 1;
    Dl_info di{};
    if (dladdr(reinterpret_cast<void*>(look), &di) && di.dli_fname) {
      out.add(di.dli_fname).add("(");
      if (di.dli_sname && di.dli_saddr) out.add(di.dli_sname).add("+").hex(at - uintptr_t(di.dli_saddr));
      else out.add("+").hex(at - uintptr_t(di.dli_fbase));
      out.add(") ");
    }
    out.add("[").hex(at).add("]");
  }
}

std::string stackTrace() {
  void* frames[64];
  int n = backtrace(frames, 64);
  std::string buf(16 * 1024, '\0');
  FixedText text(buf.data(), buf.size());
  addFrames(text, frames, n, -1);
  buf.resize(text.size());
  return buf;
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
