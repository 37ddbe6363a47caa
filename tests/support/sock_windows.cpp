// The test socket layer on Windows (Winsock 2).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

#include "support/sock.h"

static void startup() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA d;
    WSAStartup(MAKEWORD(2, 2), &d);
  });
}

static SOCKET S(intptr_t h) { return static_cast<SOCKET>(h); }

Sock& Sock::operator=(Sock&& o) noexcept {
  if (this != &o) {
    close();
    h_ = o.h_;
    o.h_ = -1;
  }
  return *this;
}

void Sock::close() {
  if (h_ != -1) ::closesocket(S(h_));
  h_ = -1;
}

Sock Sock::listenLoopback(int* port) {
  startup();
  SOCKET fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (fd == INVALID_SOCKET) return Sock();
  Sock s(static_cast<intptr_t>(fd));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return Sock();
  if (::listen(fd, 64) != 0) return Sock();
  int len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return Sock();
  *port = ntohs(a.sin_port);
  return s;
}

Sock Sock::accept(int ms) {
  WSAPOLLFD p{S(h_), POLLRDNORM, 0};
  if (::WSAPoll(&p, 1, ms) <= 0) return Sock();
  SOCKET fd = ::accept(S(h_), nullptr, nullptr);
  if (fd == INVALID_SOCKET) return Sock();
  BOOL one = TRUE;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  return Sock(static_cast<intptr_t>(fd));
}

long Sock::recv(void* buf, size_t n, int ms) {
  WSAPOLLFD p{S(h_), POLLRDNORM, 0};
  int r = ::WSAPoll(&p, 1, ms);
  if (r == 0) return -2;
  if (r < 0) return -1;
  int got = ::recv(S(h_), static_cast<char*>(buf), int(n > 1 << 30 ? 1 << 30 : n), 0);
  return got < 0 ? -1 : long(got);
}

bool Sock::sendAll(const void* buf, size_t n) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    int w = ::send(S(h_), p, int(n > 1 << 30 ? 1 << 30 : n), 0);
    if (w == SOCKET_ERROR) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

void Sock::shutdownHandle(intptr_t h) { ::shutdown(S(h), SD_BOTH); }
