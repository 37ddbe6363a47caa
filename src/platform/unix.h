// Helpers shared by the POSIX files only: a move-only owner of a file descriptor, the text of
// stack frames, the message box shown by a copy of the program. Never included by portable code.
#pragma once

#include <unistd.h>

#include <string>

#include "base/fixedtext.h"

// Appends the frames, one a line, in the form of glibc's backtrace_symbols: "file(symbol+0xoffset)
// [0xaddress]", or "file(+0xoffset) [0xaddress]" from the file's start when no exported symbol
// holds the address. Every frame is taken as a return address (named from the byte before it,
// since a call may be the last instruction of its function) except the one at index exact (the
// interrupted instruction of a signal; -1 for none). Allocates nothing (dladdr, as
// backtrace_symbols_fd uses it).
void addFrames(FixedText& out, void* const* frames, int n, int exact);

// Shows text in the message box of a fresh copy of this program (see crashBoxMode) and waits until
// the copy ends; false, showing nothing, when this program starts no such copy (it does not call
// crashBoxMode, or it is the copy) or the copy could not be started.
bool boxInCopy(const std::string& text);

// An owned descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};
