// Live processes by name on Linux: /proc/PID/stat says whether the process has ended (a zombie),
// /proc/PID/comm holds the name the kernel gives it.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/process.h"
#include "platform/unix.h"

namespace {

// The first bytes of a small file of /proc (they are never longer than a page); "" when it cannot
// be read.
std::string readProc(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return "";
  std::string out(4096, '\0');
  ssize_t n;
  do n = ::read(fd.get(), out.data(), out.size());
  while (n < 0 && errno == EINTR);
  out.resize(n > 0 ? size_t(n) : 0);
  return out;
}

}  // namespace

bool liveProcessNamed(int64_t pid, std::string_view name) {
  if (pid <= 0 || pid > 0x7fffffff) return false;
  const std::string at = "/proc/" + std::to_string(pid);
  // "PID (COMM) STATE ...": the name may hold blanks and parentheses, so the state follows the
  // last ")".
  std::string stat = readProc(at + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  char state = stat[close + 2];
  if (state == 'Z' || state == 'X' || state == 'x') return false;
  std::string comm = readProc(at + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return !comm.empty() && comm == name.substr(0, 15);
}
