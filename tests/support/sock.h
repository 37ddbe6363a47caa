// A tiny TCP layer for the local code host that the tests run: a listening socket on 127.0.0.1,
// accepted connections, timed receives and whole sends. One implementation per system
// (sock_posix, sock_windows).
#pragma once

#include <cstddef>
#include <cstdint>

class Sock {
 public:
  Sock() = default;
  explicit Sock(intptr_t h) : h_(h) {}
  Sock(Sock&& o) noexcept : h_(o.h_) { o.h_ = -1; }
  Sock& operator=(Sock&& o) noexcept;
  Sock(const Sock&) = delete;
  Sock& operator=(const Sock&) = delete;
  ~Sock() { close(); }

  // Listens on 127.0.0.1 at a free port, written to *port; an invalid Sock on failure.
  static Sock listenLoopback(int* port);

  bool valid() const { return h_ != -1; }
  intptr_t handle() const { return h_; }
  // Waits up to ms for a connection; an invalid Sock when none came.
  Sock accept(int ms);
  // Waits up to ms for data: the byte count, 0 when the peer closed, -1 on error, -2 when the
  // time ran out.
  long recv(void* buf, size_t n, int ms);
  // Sends every byte; false when the connection failed.
  bool sendAll(const void* buf, size_t n);
  // Ends both directions: wakes a thread blocked in recv or send on this socket.
  static void shutdownHandle(intptr_t h);
  void close();

 private:
  intptr_t h_ = -1;
};
