// The step line while the build task fetches a source: the fetch's bytes, speed and files turned
// into the work screen's step text a few times a second. Progress goes to the step line alone,
// never into the output lines or the build log.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "core/fetch.h"
#include "core/progress.h"

#include "app/buildrun.h"

class Feed : public FetchProgress {
 public:
  using Clock = std::chrono::steady_clock;
  // The step text changes at most this often: a few times a second, far less often than the
  // window draws, so that the reads of a fast download pay for a clock reading and no more.
  static constexpr std::chrono::milliseconds every{250};

  // Shows the fetching of repo as the step text of the build that build names, in the form
  // "<head>: <repo>, …".
  Feed(BuildRun::Handle build, std::string head, std::string repo);

  // On the build task, from the fetch.
  void seen(int64_t got, int64_t length) override;
  void waiting() override;
  void unpacked(int64_t done, int64_t total) override;
  void writing() override;

 private:
  // Whether the text is due at now; the first text of each phase always is.
  bool due(Clock::time_point now, bool first);
  void showFiles();

  BuildRun::Handle build_;
  std::string head_, repo_;
  Rate rate_;
  Clock::time_point next_{};
  bool started_ = false;    // the answer has come
  bool unpacking_ = false;  // the download is over
  int64_t got_ = 0, length_ = -1;
  int64_t done_ = 0, total_ = 0;
  int64_t shownDone_ = -1;  // the count of files on the step line
};
