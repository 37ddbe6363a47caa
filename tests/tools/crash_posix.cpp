// crash on POSIX systems: adds a bus error (a mapped page past the end of its file).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

// no_sanitize: the faults are committed on purpose; a sanitizer build's undefined-behaviour checks
// would stop a store through null or a division by zero before the fault the tool exists for.
#define CRASH_FN extern "C" __attribute__((noinline, used, visibility("default"), no_sanitize("undefined")))
#include "crash.h"

CRASH_FN int crashBus(volatile const char* p) { return p[0]; }

bool systemFault(const std::string& kind) {
  if (kind != "bus") return false;
  char name[] = "/tmp/recomp-crash-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return false;
  unlink(name);
  // An empty file mapped one page long: touching the page finds no file behind it.
  void* p = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return false;
  std::printf("%d\n", crashBus(static_cast<const char*>(p)));
  return true;
}

int main(int argc, char** argv) { return crashMain(argc, argv); }
