// Background tasks on Windows: a thread of the system's own (CreateThread), whose handle is let go
// at once. The C runtime is the DLL one, which sets up and frees its per-thread data for such
// threads too; std::mutex and the like work on them, as on any thread of the process.
#include <windows.h>

#include "platform/task.h"

namespace {
struct Start {
  void (*main)(void*);
  void* arg;
};

DWORD WINAPI run(void* p) {
  Start s = *static_cast<Start*>(p);
  delete static_cast<Start*>(p);
  s.main(s.arg);
  return 0;
}
}  // namespace

bool task_detail::startThread(void (*main)(void*), void* arg) {
  auto* s = new Start{main, arg};
  HANDLE h = CreateThread(nullptr, 0, run, s, 0, nullptr);
  if (!h) {
    delete s;
    return false;
  }
  CloseHandle(h);
  return true;
}
