// Background tasks: a function run once on a thread of its own that nobody waits for.
#pragma once

#include <memory>
#include <system_error>
#include <utility>

namespace task_detail {
// Starts main(arg) on a new thread that nobody joins; false when no thread could be made.
bool startThread(void (*main)(void*), void* arg);
}  // namespace task_detail

// Runs body on a thread of its own, started now and never joined: what the window hands to the
// background, and the runner's wait for a program's end. As with std::thread, an exception that
// escapes body ends the program, and nothing catches it on its way, so that std::terminate runs on
// top of the throw and the crash log holds the throw's stack; a thread that cannot be made throws
// std::system_error. On Windows the thread is the system's own: threads that winpthreads starts
// and detaches while others end may, on a busy machine, end without running their function at all
// (seen under Wine), which would leave the window waiting for an answer, or a setup's output for
// its end, that never comes.
template <class F>
void startTask(F body) {
  auto box = std::make_unique<F>(std::move(body));
  auto main = [](void* p) {
    std::unique_ptr<F> b(static_cast<F*>(p));
    (*b)();
  };
  if (!task_detail::startThread(main, box.get()))
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "starting a task");
  (void)box.release();  // the thread owns it now
}
