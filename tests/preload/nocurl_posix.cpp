// nocurl: preloaded (LD_PRELOAD), it makes every dlopen of a libcurl fail as on a system without
// one: a null handle, and dlerror then tells the name and that the file is not there. Every other
// dlopen goes on to the system's own.
#include <dlfcn.h>

#include <cstring>
#include <string>

namespace {
thread_local std::string failed;
thread_local bool pending = false;
}  // namespace

extern "C" __attribute__((visibility("default"))) void* dlopen(const char* name, int flags) {
  if (name && std::strstr(name, "libcurl")) {
    failed = std::string(name) + ": cannot open shared object file: No such file or directory";
    pending = true;
    return nullptr;
  }
  using Fn = void* (*)(const char*, int);
  static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "dlopen"));
  return next ? next(name, flags) : nullptr;
}

extern "C" __attribute__((visibility("default"))) char* dlerror() {
  if (pending) {
    pending = false;
    return failed.data();
  }
  using Fn = char* (*)();
  static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "dlerror"));
  return next ? next() : nullptr;
}
