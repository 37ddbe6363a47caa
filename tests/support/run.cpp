// Programs run in the background for tests: runProgram on a thread, its process id and its end
// shared with the test's thread.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "support/procs.h"
#include "support/run.h"

struct Started::Shared {
  std::mutex mu;
  std::condition_variable cv;
  long long pid = 0;
  bool done = false;
  Ran result;
};

Started::Started(std::vector<std::string> argv, std::vector<std::string> env, int timeoutSeconds)
    : s_(std::make_shared<Shared>()) {
  t_ = std::thread([s = s_, argv = std::move(argv), env = std::move(env), timeoutSeconds] {
    Ran r = runProgram(argv, env, timeoutSeconds, [&](long long pid) {
      std::lock_guard<std::mutex> lock(s->mu);
      s->pid = pid;
      s->cv.notify_all();
      return true;
    });
    std::lock_guard<std::mutex> lock(s->mu);
    s->result = std::move(r);
    s->done = true;
    s->cv.notify_all();
  });
}

Started::~Started() {
  if (!t_.joinable()) return;
  (void)wait(0);
}

long long Started::pid() {
  std::unique_lock<std::mutex> lock(s_->mu);
  s_->cv.wait_for(lock, std::chrono::seconds(10), [&] { return s_->pid != 0 || s_->done; });
  return s_->pid;
}

bool Started::ended() {
  std::lock_guard<std::mutex> lock(s_->mu);
  return s_->done;
}

std::string Started::endNote() {
  std::lock_guard<std::mutex> lock(s_->mu);
  if (!s_->done) return "still running";
  return "exit status " + std::to_string(s_->result.status) + ", standard error: \"" + s_->result.err + "\"";
}

Ran Started::wait(double seconds) {
  if (!t_.joinable()) return s_->result;
  long long stillRunning = 0;
  {
    std::unique_lock<std::mutex> lock(s_->mu);
    if (!s_->cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return s_->done; })) {
      // Not ended in time: its id (it may only now be starting) to end it by.
      s_->cv.wait_for(lock, std::chrono::seconds(10), [&] { return s_->pid != 0 || s_->done; });
      if (!s_->done) stillRunning = s_->pid;
    }
  }
  if (stillRunning) terminate(stillRunning);
  t_.join();
  Ran r = s_->result;
  if (stillRunning) r.status = -1;
  return r;
}
