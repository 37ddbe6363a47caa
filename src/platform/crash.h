// The native half of the crash guard: faults that the processor or the C runtime raises (an
// invalid memory access, a stack overflow, a division by zero, an illegal instruction, abort) on
// any thread end down the fatal path, like an exception that escapes.
#pragma once

#include <cstddef>
#include <string>

// Installs the fault handlers for the whole process; a second call does nothing. logFile (the
// program log) is opened now and kept open: after a fault nothing may allocate or take a lock
// that the faulting thread may hold, so the crash entry ("panic: ..." with the faulting thread's
// stack) and the stopped line are written to it from fixed buffers. Then the reason goes to
// standard error, the message box shows (on POSIX systems through a fresh copy of the program,
// see crashBoxMode), and the process ends with status 1. A fault while another thread reports
// one waits for that report; a fault in the report itself ends the process at once.
void guardFaults(const std::string& logFile);

// What a thread needs so that a fault on it is reported even when its own stack is used up: an
// alternate signal stack on POSIX systems, a stack guarantee on Windows. Made first thing on each
// thread the installer starts and destroyed on that thread; guardFaults gives the calling thread
// its own. A second one on the same thread does nothing.
class ThreadGuard {
 public:
  ThreadGuard();
  ~ThreadGuard();
  ThreadGuard(const ThreadGuard&) = delete;
  ThreadGuard& operator=(const ThreadGuard&) = delete;

 private:
  void* mem_ = nullptr;  // the alternate stack's mapping, when this guard made one
  size_t size_ = 0;
};

// First thing in the main routine of a program that installs the guard. When this process is the
// fresh copy that a crashing copy of the program started only to show its message box (the
// variable RECOMP_CRASH_BOX names this process's parent, which is the crashing one), shows the
// box and exits with status 0. Otherwise drops a stray variable of that name and records that the
// guard, and every message box (alert), may start such a copy; without this call a crash starts
// no copy and shows no box, and alert shows its box in the calling process. On Windows the box
// shows in the crashing process itself, and this only drops the variable.
void crashBoxMode();
