// Background tasks on POSIX systems: a detached std::thread.
#include <thread>

#include "platform/task.h"

bool task_detail::startThread(void (*main)(void*), void* arg) {
  try {
    std::thread(main, arg).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}
