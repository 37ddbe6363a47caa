// The figures of a download that the work screen's step line shows: bytes and sizes in megabytes
// (10^6 bytes, one decimal), the speed averaged over the last few seconds, and the texts that put
// them together. Pure: the caller gives the clock's readings.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// bytes in megabytes with one decimal and a point whatever the locale, no thousands separator:
// rounded to the nearest tenth ("48.0"), or rounded down when down is set, so that a count never
// shows more than has come ("0.9" for 999 999 bytes). Negative counts are taken as 0.
std::string megabytes(int64_t bytes, bool down = false);

// A count of a whole in megabytes: "12.3 of 48.0 MB", the count rounded down as above.
std::string megabytesOf(int64_t got, int64_t length);

// The step line of a download: "<head>: <repo>, 12.3 of 48.0 MB (3.1 MB/s)", or with no announced
// length (length < 0) "<head>: <repo>, 12.3 MB so far (3.1 MB/s)". The speed part is left out
// while the speed is not known yet (bytesPerSecond < 0); a stalled download shows 0.0 MB/s.
std::string downloadText(std::string_view head, std::string_view repo, int64_t got, int64_t length,
                         double bytesPerSecond);
// The step line while a source unpacks: "<head>: <repo>, unpacking 1200 of 4800 files".
std::string unpackText(std::string_view head, std::string_view repo, int64_t done, int64_t total);
// Free space for a reason text: "812.3 MB" below 10^9 bytes, "1.5 GB" from there on, rounded
// down (never more than is free).
std::string spaceText(uint64_t bytes);

// The speed of a transfer over its last few seconds, from samples of its running byte count.
class Rate {
 public:
  using Clock = std::chrono::steady_clock;
  // How far back the average reaches, and how long the samples must span before a speed is given:
  // the first fraction of a second is the connection's start and not yet its pace.
  static constexpr std::chrono::milliseconds window{3000}, least{1000};

  // Records the byte count at time t (non-decreasing from one call to the next).
  void add(Clock::time_point t, int64_t total);
  // Bytes per second between the oldest sample within the window before the newest one and the
  // newest; -1 while the samples span less than `least` (at the start, or when added too sparsely
  // to fill the ring within the window).
  double speed() const;

 private:
  struct Sample {
    Clock::time_point t;
    int64_t total = 0;
  };
  // Enough for the window at a few samples a second; older ones are overwritten.
  std::array<Sample, 32> ring_{};
  size_t n_ = 0;     // samples held
  size_t next_ = 0;  // where the next one goes
};
