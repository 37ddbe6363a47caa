// The body of crash, a program that installs the installer's crash guard and then fails in the
// way its argument names, so that tests can watch the guard take each fault down the fatal path:
//   null            writes through a null pointer on the main thread
//   null-thread     the same on a background thread started without any preparation
//   divide          divides an integer by zero
//   trap            runs an illegal instruction
//   abort           calls abort()
//   throw           lets an exception escape the main thread
//   throw-thread    lets an exception escape a background thread
//   overflow        recurses without end on the main thread
//   overflow-thread the same on a background thread prepared as the installer prepares its own
// The system half (crash_posix.cpp, crash_windows.cpp) adds the faults only it has. The failing
// functions have C names and are exported, so that the logged stack can name them.
#pragma once

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/log.h"
#include "platform/crash.h"

// Faults of one system only; false when kind is not one of them.
bool systemFault(const std::string& kind);

// CRASH_FN (set by the system half before it includes this file) marks them.

// Values the optimizer cannot see through.
inline volatile int zero = 0;
inline volatile int depthLimit = INT_MAX;
inline int* volatile nowhere = nullptr;

CRASH_FN void crashNull() { *nowhere = 1; }

CRASH_FN int crashDivide() { return 7 / zero; }

CRASH_FN void crashTrap() { __builtin_trap(); }

CRASH_FN void crashAbort() { std::abort(); }

CRASH_FN void crashThrow(const char* what) { throw std::runtime_error(what); }

// Not a tail call: the sum keeps every frame, each with a buffer the optimizer must keep.
CRASH_FN int crashRecurse(int depth) {
  volatile char buf[512];
  buf[depth % 512] = char(depth);
  if (depth == depthLimit) return 0;
  return crashRecurse(depth + 1) + buf[(depth * 7) % 512];
}

inline int crashMain(int argc, char** argv) {
  crashBoxMode();
  installGuard();
  std::string kind = argc > 1 ? argv[1] : "";
  if (kind == "null") crashNull();
  else if (kind == "null-thread") std::thread([] { crashNull(); }).join();
  else if (kind == "divide") std::printf("%d\n", crashDivide());
  else if (kind == "trap") crashTrap();
  else if (kind == "abort") crashAbort();
  else if (kind == "throw") crashThrow("boom on the main thread");
  else if (kind == "throw-thread") std::thread([] { crashThrow("boom on a thread"); }).join();
  else if (kind == "overflow") std::printf("%d\n", crashRecurse(0));
  else if (kind == "overflow-thread") std::thread([] {
    ThreadGuard tg;
    std::printf("%d\n", crashRecurse(0));
  }).join();
  else if (!systemFault(kind)) {
    std::fprintf(stderr, "crash: unknown fault \"%s\"\n", kind.c_str());
    return 2;
  }
  std::fprintf(stderr, "crash: still alive after \"%s\"\n", kind.c_str());
  return 3;
}
