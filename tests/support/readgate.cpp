// The read gate: the watch's state, shared with the watch so that a reader still at it after
// the gate is gone finds it alive.
#include "support/readgate.h"

#include <chrono>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/fs.h"

struct ReadGate::State {
  std::string under;
  mutable std::mutex mu;
  std::condition_variable cv;
  int allowed = INT_MAX;  // reads that may pass in all
  int passed = 0;
  int held = 0;  // reads waiting to pass
  std::map<std::thread::id, int> by;

  void read(const std::string& p) {
    if (p.compare(0, under.size(), under) != 0) return;
    std::unique_lock<std::mutex> lock(mu);
    by[std::this_thread::get_id()]++;
    held++;
    cv.notify_all();
    cv.wait(lock, [&] { return passed < allowed; });
    held--;
    passed++;
    cv.notify_all();
  }
  bool holdAt(std::unique_lock<std::mutex>& lock, int total) {
    allowed = total;
    cv.notify_all();
    return cv.wait_for(lock, std::chrono::seconds(60), [&] { return passed == allowed && held > 0; });
  }
};

ReadGate::ReadGate(const std::string& folder) : s_(std::make_shared<State>()) {
  s_->under = folder;
  watchFileReads([s = s_](const std::string& p, size_t) { s->read(p); });
}

ReadGate::~ReadGate() {
  release();
  watchFileReads(nullptr);
}

void ReadGate::hold() {
  std::lock_guard<std::mutex> lock(s_->mu);
  s_->allowed = s_->passed;
}

void ReadGate::release() {
  {
    std::lock_guard<std::mutex> lock(s_->mu);
    s_->allowed = INT_MAX;
  }
  s_->cv.notify_all();
}

bool ReadGate::letThrough(int n) {
  std::unique_lock<std::mutex> lock(s_->mu);
  return s_->holdAt(lock, s_->passed + n);
}

bool ReadGate::holdAt(int total) {
  std::unique_lock<std::mutex> lock(s_->mu);
  return s_->holdAt(lock, total);
}

int ReadGate::passed() const {
  std::lock_guard<std::mutex> lock(s_->mu);
  return s_->passed;
}

int ReadGate::madeOn(std::thread::id t) const {
  std::lock_guard<std::mutex> lock(s_->mu);
  auto it = s_->by.find(t);
  return it == s_->by.end() ? 0 : it->second;
}
