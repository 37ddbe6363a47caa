// Named pipes for tests, on POSIX systems.
#include "support/fifo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

Fifo::Fifo(const std::string& path) {
  if (::mkfifo(path.c_str(), 0644) != 0) return;
  // Non-blocking: opening the reading end must not wait for a writer.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

Fifo::~Fifo() {
  if (fd_ >= 0) ::close(fd_);
}

size_t Fifo::queued() const {
  int n = 0;
  if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0) return 0;
  return size_t(n);
}

uint64_t Fifo::drain(double seconds) {
  if (fd_ < 0) return 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  uint64_t total = 0;
  bool seen = false;  // a writer has come: end of file now means it closed
  char buf[65536];
  while (std::chrono::steady_clock::now() < end) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      total += uint64_t(n);
      seen = true;
      continue;
    }
    if (n == 0 && seen) break;
    pollfd p{fd_, POLLIN, 0};
    ::poll(&p, 1, 20);
    if (n == 0) ::usleep(10000);  // no writer yet: end of file comes back at once
  }
  return total;
}
