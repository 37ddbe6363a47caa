// Test helpers for programs started by the installer: the path of a tool built for the tests, an
// environment variable set for one scope, and the report that the probe tool writes.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The full path of tests/tools/NAME as built (NAME.exe on Windows; a Wine-visible path).
std::string toolPath(const std::string& name);
// The full path of tests/fixtures/REL (a Wine-visible path on Windows).
std::string fixturePath(const std::string& rel);

// Waits (at most 30 s) until the tasks of the programs that play buttons and "Open the build
// folder" started have ended: they read the environment as they start their programs, so it may
// change only after.
void waitForStartsToEnd();

// Sets (or with nullopt removes) a variable in this process's environment and restores the old
// value when the scope ends.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// TSAN_OPTIONS for the processes of a test whose crash shows its message box: ThreadSanitizer runs
// the fault handler's vfork as a fork, whose thread-local set-up allocates inside the handler - a
// report of the tool's own making (a vfork allocates nothing), which would end the crash before
// its box. That one report is turned off; every other check stays. nullopt outside ThreadSanitizer.
std::optional<std::string> tsanOptionsForACrashBox();

// Puts folder first on the search path for one scope.
class PathFirst {
 public:
  explicit PathFirst(const std::string& folder);

 private:
  ScopedEnv env_;
};

// Copies a built tool into folder under another name (".exe" added on Windows); returns its path.
std::string installTool(const std::string& tool, const std::string& folder, const std::string& name);

// The probe's report: "key=value" lines up to "end", in order.
using Report = std::vector<std::pair<std::string, std::string>>;
Report parseReport(const std::string& text);
// The values of one key, in order.
std::vector<std::string> values(const Report& r, const std::string& key);
// The one value of a key; "" (and a test failure) when it is not there exactly once.
std::string value(const Report& r, const std::string& key);

// Polls until pred holds or seconds have passed; the last result of pred.
template <class F>
bool eventually(F pred, double seconds = 20) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() > end) return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
