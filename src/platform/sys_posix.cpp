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
  // From a fresh copy of the program when it can start one: the copy has one thread and no window
  // of its own, so the box's hidden parent (below) may be made there, whichever thread of this
  // process calls and whatever windows it has.
  if (boxInCopy(text)) return;
  // SDL's own X11 box, never the zenity one it falls back to when that fails: given a parent
  // window, SDL tries only the box of the parent's system, and a parent of its own is made on
  // X11 (the Wayland driver's box is zenity). The parent stays hidden where the installer's window
  // would stand, so that the box is centred there.
  bool own = !SDL_WasInit(SDL_INIT_VIDEO);
  if ((own ? SDL_VideoInit("x11") : SDL_InitSubSystem(SDL_INIT_VIDEO)) != 0) {
    // No display: standard error already holds the text; this says why no box showed.
    std::fprintf(stderr, "no message box could be shown: %s\n", SDL_GetError());
    return;
  }
  SDL_Window* parent =
      SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 900, 580, SDL_WINDOW_HIDDEN);
  if (!parent || SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "recomp installer", text.c_str(), parent) != 0)
    std::fprintf(stderr, "no message box could be shown: %s\n", SDL_GetError());
  if (parent) SDL_DestroyWindow(parent);
  if (own) SDL_VideoQuit();
  else SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void exitNow(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

std::vector<std::string> commandLine(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }
