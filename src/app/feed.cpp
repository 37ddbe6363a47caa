// The step line while a source is fetched: bytes and speed, then files, throttled on the build
// task (see feed.h).
#include "app/feed.h"


Feed::Feed(BuildRun::Handle build, std::string head, std::string repo)
    : build_(build), head_(std::move(head)), repo_(std::move(repo)) {}

bool Feed::due(Clock::time_point now, bool first) {
  if (!first && now < next_) return false;
  next_ = now + every;
  return true;
}

void Feed::seen(int64_t got, int64_t length) {
  got_ = got;
  length_ = length;
  auto now = Clock::now();
  bool first = !started_;
  started_ = true;
  if (!due(now, first)) return;
  rate_.add(now, got);
  build_.setStep(downloadText(head_, repo_, got, length, rate_.speed()));
}

void Feed::waiting() {
  // Nothing has come for a while: the same count again, so that the speed falls.
  if (!started_ || unpacking_) return;
  auto now = Clock::now();
  if (!due(now, false)) return;
  rate_.add(now, got_);
  build_.setStep(downloadText(head_, repo_, got_, length_, rate_.speed()));
}

void Feed::unpacked(int64_t done, int64_t total) {
  done_ = done;
  total_ = total;
  bool first = !unpacking_;
  unpacking_ = true;
  if (due(Clock::now(), first)) showFiles();
}

void Feed::writing() {
  // A count held back by the throttle shows while a large file is written.
  if (unpacking_ && done_ != shownDone_ && due(Clock::now(), false)) showFiles();
}

void Feed::showFiles() {
  shownDone_ = done_;
  build_.setStep(unpackText(head_, repo_, done_, total_));
}
