// The native half of the crash guard on POSIX systems: handlers of SIGSEGV, SIGBUS, SIGFPE,
// SIGILL and SIGABRT that run on an alternate signal stack (so that a stack overflow can still be
// reported). After a fault only async-signal-safe calls are made, plus glibc's backtrace (primed
// at installation so that it does not load anything then) and dladdr (addFrames, as
// backtrace_symbols_fd uses it); every text is built in fixed buffers. The message box needs a display connection and
// the allocator, so a fresh copy of the program shows it (crashBoxMode) while this one waits.
#include "platform/crash.h"

#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/crashlines.h"
#include "base/fixedtext.h"
#include "platform/sys.h"
#include "platform/unix.h"

extern char** environ;

namespace {

constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Room for the handler: the report's formatting, backtrace's unwinder, dladdr and posix_spawn.
constexpr size_t altStackSize = 64 * 1024;
// How far below the low end of a thread's stack a fault still counts as its stack overflowing
// (the guard gap below a growing main stack is 1 MiB on Linux).
constexpr uintptr_t overflowReach = 1024 * 1024;
constexpr char boxVar[] = "RECOMP_CRASH_BOX";
constexpr int maxFrames = 64;

// What the handler needs, prepared by guardFaults while allocating is still fine.
struct Prepared {
  bool installed = false;
  Fd log;              // the program log, opened for appending; none when it could not be
  long offset = 0;     // the local time's offset from UTC at installation
  uintptr_t page = 4096;
  char logFile[4096];  // for the box's text
  bool boxHelper = false;  // this program can start a copy of itself that shows a box
  bool boxCopy = false;    // this process is such a copy
};
Prepared prep;

// The thread that is reporting a fault (its kernel thread id), 0 while none is.
std::atomic<long> reporter{0};

// Per thread: whether a ThreadGuard gave it an alternate stack, and the low end of its stack.
// Initial-exec: read from the handler without the dynamic TLS machinery.
__attribute__((tls_model("initial-exec"))) thread_local bool hasAltStack = false;
__attribute__((tls_model("initial-exec"))) thread_local uintptr_t stackLow = 0;
// The alternate stack the thread had before its ThreadGuard, restored when the guard ends.
__attribute__((tls_model("initial-exec"))) thread_local stack_t before{};

// The report's texts; only the reporting thread writes them.
char whatBuf[256];
char stackBuf[16 * 1024];
char entryBuf[20 * 1024];
char boxBuf[8 * 1024];
char lineBuf[512];
char* boxEnv[1024];

uintptr_t stackBottom() {
  pthread_attr_t a;
  if (pthread_getattr_np(pthread_self(), &a) != 0) return 0;
  void* addr = nullptr;
  size_t size = 0;
  int r = pthread_attr_getstack(&a, &addr, &size);
  pthread_attr_destroy(&a);
  return r == 0 ? uintptr_t(addr) : 0;
}

void writeAll(int fd, const char* p, size_t n) {
  while (fd >= 0 && n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= size_t(w);
  }
}

bool overflowed(uintptr_t addr) {
  uintptr_t low = stackLow;
  return low != 0 && addr < low + prep.page && addr + overflowReach >= low;
}

void describe(FixedText& what, int sig, const siginfo_t* info) {
  static const char* const names[] = {"SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL", "SIGABRT"};
  for (size_t i = 0; i < sizeof faultSignals / sizeof faultSignals[0]; i++)
    if (faultSignals[i] == sig) what.add(names[i]);
  what.add(": ");
  uintptr_t addr = uintptr_t(info->si_addr);
  if (sig == SIGABRT) {
    what.add("aborted");
  } else if (info->si_code <= 0) {
    // kill, tgkill or sigqueue: not a fault of this process's own doing.
    what.add("sent by process ").dec(info->si_pid);
  } else if (sig == SIGSEGV) {
    what.add(overflowed(addr) ? "stack overflow at " : "invalid memory access at ").hex(addr);
  } else if (sig == SIGBUS) {
    what.add("bad memory access at ").hex(addr);
  } else if (sig == SIGFPE) {
    if (info->si_code == FPE_INTDIV) what.add("integer division by zero");
    else if (info->si_code == FPE_INTOVF) what.add("integer overflow");
    else what.add("arithmetic fault at ").hex(addr);
  } else {
    what.add("illegal instruction at ").hex(addr);
  }
}

// Starts a fresh copy of this program that only shows the box (crashBoxMode) and waits for it.
void showBox(const char* what) {
  if (!prep.boxHelper) return;
  FixedText var(boxBuf, sizeof boxBuf);
  var.add(boxVar).add("=").dec(getpid()).add(":");
  FixedText text(boxBuf + var.size(), sizeof boxBuf - var.size());
  stoppedBox(text, what, prep.logFile);
  size_t n = 0, keep = std::strlen(boxVar);
  boxEnv[n++] = boxBuf;
  for (char** e = environ; e && *e && n + 1 < sizeof boxEnv / sizeof boxEnv[0]; e++)
    if (!(std::strncmp(*e, boxVar, keep) == 0 && (*e)[keep] == '=')) boxEnv[n++] = *e;
  boxEnv[n] = nullptr;
  static char self[] = "/proc/self/exe";
  static char* argv[] = {self, nullptr};
  // posix_spawn, not vfork: glibc's runs no fork handlers (they take the allocator's locks, which
  // the fault may hold) and gives the child a stack of its own, while a vfork called here, on the
  // alternate signal stack, goes through AddressSanitizer's interceptor, which now and then
  // resumes the parent in the wrong place (seen: the crashed process exec'd the copy itself).
  // The copy starts with no signal blocked (the handler's own signal is blocked here).
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return;
  sigset_t none;
  sigemptyset(&none);
  (void)posix_spawnattr_setsigmask(&attr, &none);
  (void)posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  int failed = posix_spawn(&pid, self, nullptr, &attr, argv, boxEnv);
  posix_spawnattr_destroy(&attr);
  if (failed != 0) return;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The interrupted instruction's address from the signal's context; 0 where not known.
uintptr_t interruptedAt(const void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return uintptr_t(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

void onFault(int sig, siginfo_t* info, void* context) {
  long me = syscall(SYS_gettid);
  long none = 0;
  if (!reporter.compare_exchange_strong(none, me)) {
    if (none == me) _exit(1);  // a fault in the report itself
    for (;;) pause();          // another thread reports; it ends the process
  }
  FixedText what(whatBuf, sizeof whatBuf);
  describe(what, sig, info);

  void* frames[maxFrames];
  int n = backtrace(frames, maxFrames);
  // The stack from the interrupted instruction on, without this handler, the signal's return
  // trampoline and whatever a sanitizer's runtime puts between them; all but frame 0 when the
  // instruction is not among the frames.
  int from = n > 1 ? 1 : n, exact = -1;
  uintptr_t pc = interruptedAt(context);
  for (int i = 0; pc && i < n; i++)
    if (uintptr_t(frames[i]) == pc) {
      from = i;
      exact = 0;
      break;
    }
  FixedText stack(stackBuf, sizeof stackBuf);
  addFrames(stack, frames + from, n - from, exact);

  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  FixedText entry(entryBuf, sizeof entryBuf);
  panicEntry(entry, int64_t(ts.tv_sec), prep.offset, what.c_str(), stack.c_str());
  writeAll(prep.log.get(), entry.c_str(), entry.size());
  stoppedLine(entry, int64_t(ts.tv_sec), prep.offset, what.c_str());
  writeAll(prep.log.get(), entry.c_str(), entry.size());

  FixedText line(lineBuf, sizeof lineBuf);
  line.add(what.c_str()).endLine();
  writeAll(2, line.c_str(), line.size());

  showBox(what.c_str());
  _exit(1);
}

}  // namespace

ThreadGuard::ThreadGuard() {
  if (hasAltStack) return;
  size_t page = size_t(sysconf(_SC_PAGESIZE));
  size_t size = altStackSize + page;
  void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (m == MAP_FAILED) return;
  // A page without access below the alternate stack: an overflow of the handler itself faults
  // instead of writing over whatever lies below.
  (void)mprotect(m, page, PROT_NONE);
  stack_t ss{};
  ss.ss_sp = static_cast<char*>(m) + page;
  ss.ss_size = altStackSize;
  if (sigaltstack(&ss, &before) != 0) {
    munmap(m, size);
    return;
  }
  mem_ = m;
  size_ = size;
  hasAltStack = true;
  stackLow = stackBottom();
}

ThreadGuard::~ThreadGuard() {
  if (!mem_) return;
  // Back to what the thread had before (a sanitizer's own alternate stack, say), or none.
  if (before.ss_flags & SS_ONSTACK) before.ss_flags &= ~SS_ONSTACK;
  (void)sigaltstack(&before, nullptr);
  munmap(mem_, size_);
  hasAltStack = false;
  stackLow = 0;
}

void guardFaults(const std::string& logFile) {
  if (prep.installed) return;
  prep.installed = true;
  prep.page = uintptr_t(sysconf(_SC_PAGESIZE));
  // Non-blocking, and kept only when it is a regular file: a FIFO in its place would hold the
  // start (or a crash report) up until something read it.
  prep.log.reset(open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644));
  if (struct stat st; prep.log.get() >= 0 && (fstat(prep.log.get(), &st) != 0 || !S_ISREG(st.st_mode)))
    prep.log.reset(-1);
  std::tm tm{};
  localTime(int64_t(std::time(nullptr)), &tm, &prep.offset);
  FixedText path(prep.logFile, sizeof prep.logFile);
  path.add(logFile.c_str());
  // The first backtrace loads the unwinder; after a fault it must not.
  void* frames[4];
  (void)backtrace(frames, 4);
  // The calling thread's own guard, for the life of the process.
  static ThreadGuard mainGuard;

  struct sigaction sa{};
  sa.sa_sigaction = onFault;
  sigemptyset(&sa.sa_mask);
  // SA_NODEFER: a fault inside the handler enters it again and ends the process, instead of
  // meeting a blocked signal, which the kernel answers by killing the process without a word.
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  for (int sig : faultSignals) sigaction(sig, &sa, nullptr);
}

bool boxInCopy(const std::string& text) {
  if (!prep.boxHelper || prep.boxCopy) return false;
  std::string var = std::string(boxVar) + "=" + std::to_string(getpid()) + ":" + text;
  std::vector<char*> env{var.data()};
  size_t keep = std::strlen(boxVar);
  for (char** e = environ; e && *e; e++)
    if (!(std::strncmp(*e, boxVar, keep) == 0 && (*e)[keep] == '=')) env.push_back(*e);
  env.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self, nullptr, nullptr, argv, env.data()) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

void crashBoxMode() {
  prep.boxHelper = true;
  const char* v = std::getenv(boxVar);
  if (!v) return;
  std::string value = v;
  unsetenv(boxVar);
  // "PID:TEXT", PID the parent's: anything else is not the guard's doing and is ignored.
  size_t colon = value.find(':');
  if (colon == 0 || colon == std::string::npos || colon > 18) return;
  long long pid = 0;
  for (size_t i = 0; i < colon; i++) {
    if (value[i] < '0' || value[i] > '9') return;
    pid = pid * 10 + (value[i] - '0');
  }
  if (pid != (long long)getppid()) return;
  prep.boxCopy = true;
  alert(value.substr(colon + 1));
  exitNow(0);
}
