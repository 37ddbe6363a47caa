// fakesetup on POSIX systems: the console is standard output (the pty), input is standard input.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstring>

#include "fakesetup.h"

void emit(const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    ssize_t n = ::write(1, s.data() + off, s.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    off += size_t(n);
  }
}

bool readInput() {
  char c;
  for (;;) {
    ssize_t n = ::read(0, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 1;
  }
}

long long spawnSelf(const std::vector<std::string>& args) {
  char self[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 0;
  self[n] = '\0';
  std::vector<std::string> store{self};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execv(self, argv.data());
    ::_exit(127);
  }
  return pid;
}

std::string spawnAway(const std::vector<std::string>&) { return "breakaway: no job objects here"; }

long long selfPid() { return ::getpid(); }
void leaveSession() { ::setsid(); }
void ignoreHangup() { ::signal(SIGHUP, SIG_IGN); }

std::string envValue(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

std::string currentFolder() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? buf : "";
}

std::string errorMode() { return "none"; }

void exitWith(unsigned long long code) { ::_exit(int(code & 0xff)); }

void writeText(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) return;
  ssize_t r = ::write(fd, text.data(), text.size());
  (void)r;
  ::close(fd);
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return runSetup(args);
}
