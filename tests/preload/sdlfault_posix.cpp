// sdlfault: preloaded (LD_PRELOAD) into the real installer, it makes the installer's first call
// of SDL_SetHint, on its main thread just before the window opens, fail the way SDLFAULT says:
//   throw  an exception leaves sdlfaultThrow
//   null   sdlfaultNull writes through a null pointer
// With SDLFAULT unset the call goes on to SDL's own SDL_SetHint.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#define SDLFAULT_FN extern "C" __attribute__((noinline, used, visibility("default")))

static int* volatile nowhere = nullptr;

SDLFAULT_FN void sdlfaultThrow() { throw std::runtime_error("injected exception"); }

SDLFAULT_FN void sdlfaultNull() { *nowhere = 1; }

SDLFAULT_FN int SDL_SetHint(const char* name, const char* value) {
  const char* how = std::getenv("SDLFAULT");
  if (how && std::strcmp(how, "throw") == 0) sdlfaultThrow();
  if (how && std::strcmp(how, "null") == 0) sdlfaultNull();
  using Fn = int (*)(const char*, const char*);
  static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_SetHint"));
  return next ? next(name, value) : 0;
}
