// stall: preloaded (LD_PRELOAD), it makes every file-status call, open and folder listing of a
// path under STALL_UNDER wait, as on a network share or a FUSE mount that stopped answering,
// until the file STALL_GATE exists; then the call goes on to the system's own. Calls on other
// paths go straight on. Without STALL_UNDER nothing waits.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#define STALL_FN extern "C" __attribute__((visibility("default")))

namespace {

template <class Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Waits while path lies under STALL_UNDER and STALL_GATE is missing.
void hold(const char* path) {
  const char* under = std::getenv("STALL_UNDER");
  const char* gate = std::getenv("STALL_GATE");
  if (!under || !*under || !path) return;
  size_t n = std::strlen(under);
  if (std::strncmp(path, under, n) != 0 || (path[n] != '\0' && path[n] != '/')) return;
  using Access = int (*)(const char*, int);
  static Access realAccess = next<Access>("access");
  while (!gate || !realAccess || realAccess(gate, F_OK) != 0) usleep(20000);
}

}  // namespace

STALL_FN int stat(const char* p, struct stat* st) {
  hold(p);
  static auto f = next<int (*)(const char*, struct stat*)>("stat");
  return f(p, st);
}

STALL_FN int lstat(const char* p, struct stat* st) {
  hold(p);
  static auto f = next<int (*)(const char*, struct stat*)>("lstat");
  return f(p, st);
}

STALL_FN int fstatat(int dirfd, const char* p, struct stat* st, int flags) {
  hold(p);
  static auto f = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
  return f(dirfd, p, st, flags);
}

STALL_FN int statx(int dirfd, const char* p, int flags, unsigned mask, struct statx* st) {
  hold(p);
  static auto f = next<int (*)(int, const char*, int, unsigned, struct statx*)>("statx");
  return f(dirfd, p, flags, mask, st);
}

STALL_FN int access(const char* p, int mode) {
  hold(p);
  static auto f = next<int (*)(const char*, int)>("access");
  return f(p, mode);
}

STALL_FN DIR* opendir(const char* p) {
  hold(p);
  static auto f = next<DIR* (*)(const char*)>("opendir");
  return f(p);
}

STALL_FN int open(const char* p, int flags, ...) {
  hold(p);
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = mode_t(va_arg(ap, int));
    va_end(ap);
  }
  static auto f = next<int (*)(const char*, int, ...)>("open");
  return f(p, flags, mode);
}

STALL_FN int openat(int dirfd, const char* p, int flags, ...) {
  hold(p);
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = mode_t(va_arg(ap, int));
    va_end(ap);
  }
  static auto f = next<int (*)(int, const char*, int, ...)>("openat");
  return f(dirfd, p, flags, mode);
}
