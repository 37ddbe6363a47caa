// launcher.log, fatal and the crash guard.
#include "core/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <exception>

#include "base/crashlines.h"
#include "base/path.h"
#include "platform/crash.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "platform/sys.h"

namespace {

// Appends "time message" and a line feed to the log at path, in one write. Only a regular file:
// a FIFO put in the log's place would hold the open up until something read it.
void appendLine(const std::string& path, const std::string& msg) {
  auto f = File::open(path, File::Write | File::Create | File::Append | File::Regular, 0644);
  if (!f.ok()) return;
  // One write call per line, so lines from two threads never mix.
  (void)f->write(rfc3339(int64_t(std::time(nullptr))) + " " + msg + "\n");
}

std::string logIn(const std::string& base) {
  std::string folder = join({base, "vostrel"});
  (void)makeDirs(folder, 0755);
  return join({folder, "launcher.log"});
}

}  // namespace

std::string logPath() {
  std::string cfg = configDir();
  if (cfg.empty()) return logIn(tempDir());
  std::string p = logIn(cfg);
  if (!specialFile(p)) return p;
  // Something that is not a file stands in the log's place: the log goes where it goes without a
  // configuration folder, and says so there once per run.
  std::string fallback = logIn(tempDir());
  static std::atomic<bool> told{false};
  if (!told.exchange(true))
    appendLine(fallback, strf("%s is not a regular file; the log is kept here instead", p.c_str()));
  return fallback;
}

std::string rfc3339(int64_t t) {
  std::tm tm{};
  long off = 0;
  localTime(t, &tm, &off);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string s = buf;
  if (off == 0) return s + "Z";
  char sign = off < 0 ? '-' : '+';
  long a = off < 0 ? -off : off;
  return s + strf("%c%02ld:%02ld", sign, a / 3600, (a / 60) % 60);
}

void note(const char* fmt, ...) {
  std::string path = logPath();
  va_list ap;
  va_start(ap, fmt);
  std::string msg = vstrf(fmt, ap);
  va_end(ap);
  appendLine(path, msg);
}

void fatal(const Error& e) {
  note("stopped: %s", e.message().c_str());
  std::fprintf(stderr, "%s\n", e.message().c_str());
  std::fflush(stderr);
  alert(stoppedBoxLead + e.message() + stoppedBoxDetails + logPath());
  exitNow(1);
}

void crashed(const std::string& what) {
  note("panic: %s\n%s", what.c_str(), stackTrace().c_str());
  fatal(Error(what));
}

static void onTerminate() {
  std::string what = "terminate called";
  if (std::exception_ptr p = std::current_exception()) {
    try {
      std::rethrow_exception(p);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
      what = "unknown exception";
    }
  }
  crashed(what);
}

void installGuard() {
  // No handler above the throw means no unwinding: the terminate handler runs on top of the
  // throwing frames, so its stack is the throw's (the main routine catches nothing for this).
  std::set_terminate(onTerminate);
  guardFaults(logPath());
}
