// Process helpers for tests on POSIX systems: /proc tells states and open descriptors.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include "support/procs.h"
#include "support/run.h"

bool processAlive(int64_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(pid));
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  char buf[512] = {0};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  const char* close = std::strrchr(buf, ')');
  return close && close[1] == ' ' && close[2] != 'Z' && close[2] != 'X';
}

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int64_t openHandles() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  int64_t n = 0;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') n++;
  closedir(d);
  return n - 1;  // the listing's own descriptor
}

bool underWine() { return false; }

void terminate(int64_t pid) {
  if (pid > 1) kill(pid_t(pid), SIGKILL);
}

std::string threadStacks(int64_t pid) {
  if (!processAlive(pid)) return "(no stacks: the process has ended)";
  Ran r = runProgram({"/usr/bin/gdb", "-p", std::to_string(pid), "-batch", "-nx", "-ex", "thread apply all bt 30"}, {}, 60);
  if (r.status < 0) return "(no stacks: gdb did not run or did not end; scripts/deps.sh installs it)";
  return r.out.empty() ? "(no stacks: " + r.err + ")" : r.out;
}

std::string hostProcFolder() { return "/proc"; }

std::vector<HostProcess> systemProcessesWith(const std::string&) { return {}; }  // /proc is always there

void endHostProcess(int64_t pid) { terminate(pid); }
