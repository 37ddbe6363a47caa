// The step line's figures of a download: megabytes, the texts, and the speed over a few seconds.
// Written with integer arithmetic and %llu alone, so that no locale can bring a decimal comma
// or a thousands separator into them.
#include "core/progress.h"

#include <cmath>

#include "base/error.h"

namespace {

// "12.3" for 123 tenths.
std::string tenthsText(uint64_t t) { return strf("%llu.%llu", (unsigned long long)(t / 10), (unsigned long long)(t % 10)); }

// Samples closer together than this are merged (the newest replaced), so that the ring always
// reaches back over the whole window, however often the caller adds.
constexpr std::chrono::milliseconds spacing{Rate::window.count() / 30};

}  // namespace

std::string megabytes(int64_t bytes, bool down) {
  // Unsigned, so that rounding the largest count up cannot overflow.
  uint64_t b = bytes > 0 ? uint64_t(bytes) : 0;
  return tenthsText(down ? b / 100000 : (b + 50000) / 100000);
}

std::string spaceText(uint64_t bytes) {
  if (bytes < 1000000000) return tenthsText(bytes / 100000) + " MB";
  return tenthsText(bytes / 100000000) + " GB";
}

std::string megabytesOf(int64_t got, int64_t length) { return megabytes(got, true) + " of " + megabytes(length) + " MB"; }

std::string downloadText(std::string_view head, std::string_view repo, int64_t got, int64_t length,
                         double bytesPerSecond) {
  std::string s = std::string(head) + ": " + std::string(repo) + ", ";
  if (length >= 0) s += megabytesOf(got, length);
  else s += megabytes(got, true) + " MB so far";
  if (bytesPerSecond >= 0) {  // false for NaN too
    // A speed past every count is shown as the largest count.
    int64_t b = bytesPerSecond >= 9.2e18 ? INT64_MAX : int64_t(bytesPerSecond);
    s += " (" + megabytes(b) + " MB/s)";
  }
  return s;
}

std::string unpackText(std::string_view head, std::string_view repo, int64_t done, int64_t total) {
  return std::string(head) + ": " + std::string(repo) + ", " +
         strf("unpacking %lld of %lld files", (long long)done, (long long)total);
}

void Rate::add(Clock::time_point t, int64_t total) {
  const size_t cap = ring_.size();
  if (n_ >= 2) {
    const Sample& before = ring_[(next_ + cap - 2) % cap];
    if (t - before.t < spacing) {
      ring_[(next_ + cap - 1) % cap] = {t, total};
      return;
    }
  }
  ring_[next_] = {t, total};
  next_ = (next_ + 1) % cap;
  if (n_ < cap) n_++;
}

double Rate::speed() const {
  if (n_ < 2) return -1;
  const size_t cap = ring_.size();
  const Sample& last = ring_[(next_ + cap - 1) % cap];
  // From the newest sample backwards: the first one that lies a whole window back is the base;
  // when none does, the oldest held.
  const Sample* base = nullptr;
  for (size_t i = 2; i <= n_; i++) {
    base = &ring_[(next_ + cap - i) % cap];
    if (last.t - base->t >= window) break;
  }
  auto span = last.t - base->t;
  if (span < least) return -1;
  double secs = std::chrono::duration<double>(span).count();
  return double(last.total - base->total) / secs;
}
