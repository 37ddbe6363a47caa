// Test helpers about processes as the system sees them: whether one still runs, how many
// descriptors or handles this process holds, whether the tests run under Wine, and the processes
// of the host system below (Linux under Wine), where what a stop left running is found.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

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

// A process as the host system sees it: its id there and its command line, arguments joined by
// spaces. Under Wine the host is the Linux system below, and the ids are its own.
struct HostProcess {
  int64_t pid = 0;
  std::string command;
};
// The host's running processes whose command line holds text. Under Wine they are read from the
// host's /proc (through drive Z:), which shows every Wine process, also one that Wine itself has
// lost track of (a child caught in its start by a stop, which then holds what it inherited, the
// test run's output among it); on Windows itself they are the system's own.
std::vector<HostProcess> hostProcessesWith(const std::string& text);
// Ends a host process at once: SIGKILL, under Wine through the host's own kill (the wineserver
// may not know the process); TerminateProcess on Windows itself.
void endHostProcess(int64_t pid);
// Whether the host's process pid runs (one that has ended but not been waited for does not).
bool hostProcessRuns(int64_t pid);
// One line "ID COMMAND" a process, for a test's message.
std::string describe(const std::vector<HostProcess>& ps);
// The host's process table ("/proc" on Linux, "Z:\\proc" under Wine); empty on Windows itself.
std::string hostProcFolder();
// hostProcessesWith where there is no such table (Windows itself): the system's own list.
std::vector<HostProcess> systemProcessesWith(const std::string& text);
