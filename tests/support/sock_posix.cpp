// The test socket layer on POSIX systems.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "support/sock.h"

Sock& Sock::operator=(Sock&& o) noexcept {
  if (this != &o) {
    close();
    h_ = o.h_;
    o.h_ = -1;
  }
  return *this;
}

void Sock::close() {
  if (h_ != -1) ::close(int(h_));
  h_ = -1;
}

Sock Sock::listenLoopback(int* port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Sock();
  Sock s(fd);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return Sock();
  if (::listen(fd, 64) != 0) return Sock();
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return Sock();
  *port = ntohs(a.sin_port);
  return s;
}

Sock Sock::accept(int ms) {
  pollfd p{int(h_), POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return Sock();
  int fd = ::accept4(int(h_), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return Sock();
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return Sock(fd);
}

long Sock::recv(void* buf, size_t n, int ms) {
  pollfd p{int(h_), POLLIN, 0};
  int r = ::poll(&p, 1, ms);
  if (r == 0) return -2;
  if (r < 0) return -1;
  ssize_t got = ::recv(int(h_), buf, n, 0);
  return got < 0 ? -1 : long(got);
}

bool Sock::sendAll(const void* buf, size_t n) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t w = ::send(int(h_), p, n, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

void Sock::shutdownHandle(intptr_t h) { ::shutdown(int(h), SHUT_RDWR); }
