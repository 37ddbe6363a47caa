// A named pipe in a folder, for holding a writer up at a point the test chooses: the writer's
// open goes through at once (the reading end is already open), its writes only as fast as the
// test reads. POSIX only; on Windows valid() is false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Fifo {
 public:
  // Makes the pipe at path (its folder must exist) and opens its reading end.
  explicit Fifo(const std::string& path);
  ~Fifo();
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;

  bool valid() const { return fd_ >= 0; }
  // Bytes written and not yet read: the pipe's capacity (64 KiB on Linux) means that the writer
  // waits.
  size_t queued() const;
  // Reads until a writer that has come closes its end, or seconds pass; the bytes read.
  uint64_t drain(double seconds);

 private:
  int fd_ = -1;
};
