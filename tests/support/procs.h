// Test helpers about processes as the system sees them: whether one still runs, how many
// descriptors or handles this process holds, and whether the tests run under Wine.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// True while the process runs (a zombie has ended and counts as gone).
bool processAlive(int64_t pid);
// The number of open descriptors (POSIX) or handles (Windows) of this process.
int64_t openHandles();
// The processor time this process has used so far (user and system, every thread), in seconds.
double cpuSeconds();
// True when the Windows build runs under Wine; always false on other systems.
bool underWine();
// The process id written into a file by fakesetup's pid action; 0 while the file is missing.
int64_t pidFromFile(const std::string& path);
// Ends one process at once (SIGKILL, TerminateProcess), for cleaning up after a skipped test.
void terminate(int64_t pid);
// What each thread of a live process is doing, for the message of a test that found it stuck:
// the backtraces gdb prints (POSIX); a line saying why there are none where they cannot be had.
std::string threadStacks(int64_t pid);
