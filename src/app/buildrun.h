// The build run: everything the build task writes (the screen shown, the output lines, the
// progress, the setup's pid, the reason, the log's path, the numbers of the builds), behind its
// own lock; the handle through which a build task writes it; and the copy that a frame draws.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/output.h"
#include "ui/screens.h"

class File;

class BuildRun {
 public:
  class Handle;

  // ---- every field under mu, on every thread ----
  std::mutex mu;
  Screen screen = Screen::start;  // written by build, cancel, the build's end and the UI's actions
  std::deque<std::string> lines{""};
  int64_t step = 0;
  int64_t steps = 0;
  std::string stepText;
  // The step the build is in as the step line names it, without a download's figures
  // ("Getting the recomp's source: brenvik/tarnwick"): what the reason of a stop names.
  std::string stepName;
  // The step each build was in when a newer one began, by build number, for the line its task
  // still writes; taken by that task's finish.
  std::map<uint64_t, std::string> stoppedIn;
  StopMarker stopMark;  // the "Setup stopped:" line among lines
  std::chrono::system_clock::time_point start;
  int64_t pid = 0;
  std::string reason;
  std::string logPath;  // written by the build task once it opens the log
  // The number of the current build, raised by each build. A build task that carries another
  // number is stale: it keeps its own log but never touches the fields above (see Handle).
  uint64_t gen = 0;
  // The numbers of the build tasks that have not ended. A task writes the folders only when its
  // number is the lowest: a new build waits for a stopped one to wind down.
  std::set<uint64_t> live;
  // The current build's stop flag (BuildJob::stop).
  std::shared_ptr<std::atomic<bool>> halt;
  // Signalled when a build task ends or a build is stopped; waited on with mu.
  std::condition_variable wound;

  // Writes s to the log (carriage returns as line feeds), then takes it into lines and the
  // progress fields under mu, unless build serial is no longer the current one (serial 0:
  // always; a build task writes through its Handle).
  void out(std::string_view s, File* log, uint64_t serial = 0);
  // The handle of build serial.
  Handle handle(uint64_t serial);
  // What a frame draws; locks mu.
  BuildView view();
};

// The way a build task writes the run: each write is dropped here, in one place, once its build
// is no longer the current one (a newer build has begun). Copyable; any thread.
class BuildRun::Handle {
 public:
  Handle(BuildRun& run, uint64_t serial) : run_(&run), serial_(serial) {}

  uint64_t serial() const { return serial_; }
  // Whether this build is still the current one: no newer build has begun. The one place that
  // tells a stale task. The caller holds the run's lock.
  bool currentLocked() const { return serial_ == run_->gen; }
  // The same, taking the lock.
  bool current() {
    std::lock_guard<std::mutex> lock(run_->mu);
    return currentLocked();
  }
  // Runs f(run) under the run's lock when this build is the current one; false when it is stale.
  template <class F>
  bool write(F&& f) {
    std::lock_guard<std::mutex> lock(run_->mu);
    if (!currentLocked()) return false;
    f(*run_);
    return true;
  }
  void setStep(const std::string& text) {
    write([&](BuildRun& r) { r.stepText = text; });
  }
  void setStepName(const std::string& name) {
    write([&](BuildRun& r) { r.stepName = name; });
  }
  void setReason(const std::string& text) {
    write([&](BuildRun& r) { r.reason = text; });
  }
  // Writes s to the log, and to the lines while this build is the current one.
  void out(std::string_view s, File* log) { run_->out(s, log, serial_); }
  // Whether this build has been stopped: the work screen is gone or a newer build has begun.
  bool stoppedLocked() const { return !currentLocked() || run_->screen != Screen::work; }
  bool stopped() {
    std::lock_guard<std::mutex> lock(run_->mu);
    return stoppedLocked();
  }
  // Records the started setup's pid, for a stop to end it; false, recording nothing, when this
  // build has been stopped meanwhile (no stop will end it then: the caller must).
  bool setPid(int64_t pid) {
    std::lock_guard<std::mutex> lock(run_->mu);
    if (stoppedLocked()) return false;
    run_->pid = pid;
    return true;
  }

 private:
  BuildRun* run_;
  uint64_t serial_;
};

inline BuildRun::Handle BuildRun::handle(uint64_t serial) { return Handle(*this, serial); }
