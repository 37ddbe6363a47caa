// diskfull: preloaded (LD_PRELOAD), it makes every write to a file under the folder DISKFULL fail
// as on a full disk (ENOSPC, "No space left on device"), whichever call writes: write, pwrite,
// writev. Files elsewhere (logs, the console, sockets) are written as usual. With DISKFULL unset
// every call goes on to the system's own.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whether descriptor fd is a file under DISKFULL.
bool full(int fd) {
  const char* dir = std::getenv("DISKFULL");
  if (!dir || !*dir) return false;
  char link[64], path[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  size_t len = std::strlen(dir);
  return std::strncmp(path, dir, len) == 0 && (path[len] == '/' || dir[len - 1] == '/');
}

template <class Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ssize_t write(int fd, const void* buf, size_t n) {
  if (n > 0 && full(fd)) {
    errno = ENOSPC;
    return -1;
  }
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  return real(fd, buf, n);
}

extern "C" __attribute__((visibility("default"))) ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
  if (n > 0 && full(fd)) {
    errno = ENOSPC;
    return -1;
  }
  static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return real(fd, buf, n, off);
}

extern "C" __attribute__((visibility("default"))) ssize_t writev(int fd, const struct iovec* iov, int cnt) {
  if (cnt > 0 && full(fd)) {
    errno = ENOSPC;
    return -1;
  }
  static auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
  return real(fd, iov, cnt);
}
