// The pseudo-console runner on Windows: the program runs under a fresh 250 × 50 pseudo console
// (ConPTY) whose output arrives through a pipe; an exit waiter per process closes the console
// when the process ends, which ends the output. Each program starts inside a job object of its
// own, so killTree ends its whole tree (orphans included) by ending the job; taskkill is the fallback
// when no job could be made. What a program that ends by itself leaves running is let go. Under
// Wine the program runs through the console go-between (relay_windows.cpp).
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "core/log.h"
#include "platform/task.h"
#include "platform/win.h"
#include "term/cmdline.h"
#include "term/relay.h"
#include "term/term.h"

namespace term {

namespace {

constexpr SHORT cols = 250, rows = 50;
// The pseudo console's handle (HPCON); declared here because the system headers offer it only
// when the build targets 1809 or later, which this executable does not require.
using Pcon = void*;
constexpr DWORD_PTR pseudoConsoleAttribute = 0x20016;  // PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE

// The pseudo-console functions exist from Windows 10 1809 on; they are looked up at run time so
// that the installer still starts (and says what is missing) on older systems.
struct ConsoleApi {
  HRESULT(WINAPI* create)(COORD, HANDLE, HANDLE, DWORD, Pcon*) = nullptr;
  void(WINAPI* close)(Pcon) = nullptr;
  DWORD missing = 0;  // the lookup's error when a function is not there
};

const ConsoleApi& consoleApi() {
  static const ConsoleApi api = [] {
    ConsoleApi a;
    HMODULE k = GetModuleHandleW(L"kernel32.dll");
    if (k) {
      a.create = reinterpret_cast<decltype(a.create)>(reinterpret_cast<void*>(GetProcAddress(k, "CreatePseudoConsole")));
      a.close = reinterpret_cast<decltype(a.close)>(reinterpret_cast<void*>(GetProcAddress(k, "ClosePseudoConsole")));
    }
    if (!a.create || !a.close) {
      a.missing = GetLastError() ? GetLastError() : ERROR_PROC_NOT_FOUND;
      a.create = nullptr;
      a.close = nullptr;
    }
    return a;
  }();
  return api;
}

// Owns a pseudo console. Closing it ends the output pipe (once the reader has drained it) and
// ends the programs still attached to it.
class Console {
 public:
  Console() = default;
  explicit Console(Pcon h) : h_(h) {}
  Console(Console&& o) noexcept : h_(o.release()) {}
  Console& operator=(Console&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console() { reset(); }
  Pcon get() const { return h_; }
  Pcon release() {
    Pcon h = h_;
    h_ = nullptr;
    return h;
  }
  void reset(Pcon h = nullptr) {
    if (h_) consoleApi().close(h_);
    h_ = h;
  }

 private:
  Pcon h_ = nullptr;
};

// Owns an initialised thread attribute list.
class AttrList {
 public:
  AttrList() = default;
  AttrList(const AttrList&) = delete;
  AttrList& operator=(const AttrList&) = delete;
  ~AttrList() {
    if (init_) DeleteProcThreadAttributeList(list());
  }
  Error make(DWORD count) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, count, 0, &size);  // asks for the size; "fails" by design
    buf_.resize(size);
    if (!InitializeProcThreadAttributeList(list(), count, 0, &size)) return winErr("attribute list", "");
    init_ = true;
    return {};
  }
  LPPROC_THREAD_ATTRIBUTE_LIST list() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buf_.data()); }

 private:
  std::vector<char> buf_;
  bool init_ = false;
};

// Shared by startInConsole, the exit waiter and wait. The waiter owns the process handle and the console
// once started; it writes code before it raises done, and wait reads code only after done, so
// the signal orders the two.
struct Exit {
  Handle process;
  Console con;
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  DWORD code = 0;
};

// A job object that holds a started program and everything it starts. Kill-on-close: when the
// last handle goes (the Proc is done with, or the installer itself ends, even by a crash), what
// still runs in it is ended, so no part of a running setup outlives the installer. A program that
// ends by itself first has the limit cleared (release): what it left running (the game it
// started, a browser) is let go, as a closed console would leave it.
//
// No JOB_OBJECT_LIMIT_BREAKAWAY_OK: with it a child started with CREATE_BREAKAWAY_FROM_JOB would
// leave the job and so escape Stop, the window's close and the installer's end, holding the
// build folder or running on unseen. Without it such a start fails with ERROR_ACCESS_DENIED,
// which the setup sees and reports like any other failed step; and what the setup leaves running
// when it ends by itself is let go anyway.
struct JobObject {
  Handle h;
  std::atomic<bool> killed{false};  // killTree has ended it: nothing is let go
};
using Job = std::shared_ptr<JobObject>;

Result<Job> makeJob() {
  Job job = std::make_shared<JobObject>();
  job->h.reset(CreateJobObjectW(nullptr, nullptr));
  if (!job->h) return winErr("job object", "");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job->h.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
    return winErr("job object limits", "");
  return job;
}

// Clears the kill-on-close limit, so that closing the job's last handle ends nothing.
void release(const Job& job, DWORD pid) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  if (!SetInformationJobObject(job->h.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
    note("setup %lu ended: %s; what it left running ends with the installer", static_cast<unsigned long>(pid),
         winErr("job object limits", "").message().c_str());
}

// The jobs of the programs started here that have not been waited for, by process id: killTree is
// given only the id. An entry leaves with its Proc, so a reused id never reaches an old job.
std::mutex jobsMu;
std::map<DWORD, Job>& jobs() {
  static auto* m = new std::map<DWORD, Job>;  // never freed: killTree may run while the process exits
  return *m;
}

void forgetJob(DWORD pid, const Job& job) {
  if (!job) return;
  std::lock_guard<std::mutex> lock(jobsMu);
  auto it = jobs().find(pid);
  if (it != jobs().end() && it->second == job) jobs().erase(it);
}

// The number of processes still running in the job; -1 when the system cannot say.
long activeIn(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr)) return -1;
  return long(info.ActiveProcesses);
}

}  // namespace

struct Proc::Impl {
  Handle out;  // "conout": our read end of the console's output pipe
  Handle in;   // "conin": our write end of the console's input pipe
  DWORD pid = 0;
  std::shared_ptr<Exit> exit;
  Job job;  // null when none could be made

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  // The exit waiter holds the job too until the program has ended (and its job is released), so
  // dropping a Proc early ends nothing by itself.
  ~Impl() { forgetJob(pid, job); }
};

Proc::Proc() = default;
Proc::Proc(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Proc::Proc(Proc&&) noexcept = default;
Proc& Proc::operator=(Proc&&) noexcept = default;
Proc::~Proc() = default;

int64_t Proc::pid() const { return impl_ ? int64_t(impl_->pid) : 0; }

Result<size_t> Proc::read(void* buf, size_t n) {
  if (!impl_ || !impl_->out) return Error("read conout: file already closed");
  DWORD want = n > 0x40000000 ? 0x40000000 : DWORD(n);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(impl_->out.get(), buf, want, &got, nullptr)) {
      DWORD e = GetLastError();
      // The console closed its end: everything buffered has been read.
      if (e == ERROR_BROKEN_PIPE) return size_t(0);
      return winErr("read", "conout", e);
    }
    // A zero-byte write by the console reads as zero bytes without being the end.
    if (got > 0 || n == 0) return size_t(got);
  }
}

Error Proc::write(const void* buf, size_t n) {
  if (!impl_ || !impl_->in) return Error("write conin: file already closed");
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    DWORD put = 0;
    if (!WriteFile(impl_->in.get(), p, n > 0x40000000 ? 0x40000000 : DWORD(n), &put, nullptr))
      return winErr("write", "conin");
    p += put;
    n -= put;
  }
  return {};
}

int64_t Proc::wait() {
  if (!impl_) return 0;
  std::shared_ptr<Exit> e = impl_->exit;
  {
    std::unique_lock<std::mutex> lock(e->mu);
    e->cv.wait(lock, [&] { return e->done; });
  }
  impl_->in.reset();
  impl_->out.reset();
  forgetJob(impl_->pid, impl_->job);
  impl_->job.reset();
  return int64_t(e->code);  // widened from unsigned: a status with the top bit set stays positive
}

Result<Proc> startInConsole(const std::string& folder, const std::string& name, const std::vector<std::string>& args) {
  // 1. The program, before anything is made.
  auto full = lookPath(name);
  if (!full.ok()) return full.error();

  // 2, 3. Input pipe (console reads ptyIn, we write ourIn) and output pipe (console writes
  // ptyOut, we read ourOut). Neither is inheritable, so no other program can hold an end.
  Handle ptyIn, ourIn, ourOut, ptyOut;
  {
    HANDLE r = nullptr, w = nullptr;
    if (!CreatePipe(&r, &w, nullptr, 0)) return winErr("pipe", "conin");
    ptyIn.reset(r);
    ourIn.reset(w);
  }
  {
    HANDLE r = nullptr, w = nullptr;
    if (!CreatePipe(&r, &w, nullptr, 0)) return winErr("pipe", "conout");  // the first pipe closes on return
    ourOut.reset(r);
    ptyOut.reset(w);
  }

  // 4. The console.
  const ConsoleApi& api = consoleApi();
  Console con;
  HRESULT hr = E_FAIL;
  DWORD consoleErr = api.missing;
  if (api.create) {
    Pcon h = nullptr;
    hr = api.create(COORD{cols, rows}, ptyIn.get(), ptyOut.get(), 0, &h);
    if (SUCCEEDED(hr)) con.reset(h);
    else consoleErr = HRESULT_FACILITY(hr) == FACILITY_WIN32 ? DWORD(HRESULT_CODE(hr)) : DWORD(hr);
  }
  // 5. The console holds its own duplicates of its ends; ours close whether or not it was made.
  // From here the output pipe's write end belongs to the console alone, so the pipe ends exactly
  // when the console is closed.
  ptyIn.reset();
  ptyOut.reset();
  // 7. (ourIn and ourOut, the files "conin" and "conout", close on return.)
  if (!con.get())
    return Error::wrap("no pseudo console (Windows 10 1809 or later is needed): ", Error(sysText(consoleErr)));

  // 8, 9. The attribute list that attaches the new process to the console.
  AttrList attrs;
  if (Error e = attrs.make(1)) return e;
  Pcon hpc = con.get();
  if (!UpdateProcThreadAttribute(attrs.list(), 0, pseudoConsoleAttribute, hpc, sizeof(Pcon), nullptr, nullptr))
    return winErr("attribute list", "");
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;  // 112: the extended form
  // Null standard handles with STARTF_USESTDHANDLES: the child must not inherit the installer's
  // (a GUI program's are null anyway); the console gives it its own.
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.lpAttributeList = attrs.list();

  // 10. The command line by the rules CommandLineToArgvW reverses. cmd reads its own command line
  // (and a script's arguments) by other rules: there an unquoted & | < > ^ ( ) , ; = splits an
  // argument or starts a second command, so for cmd every argument holding one is quoted too.
  std::wstring line = toWide(winCommandLine(*full, args, cmdLike(*full)));
  if (needGoBetween()) {
    auto through = goBetweenLine(line);
    if (!through.ok()) return Error::wrap("start " + *full + ": ", through.error());
    line = std::move(*through);
  }
  std::vector<wchar_t> lineBuf(line.begin(), line.end());
  lineBuf.push_back(L'\0');  // CreateProcessW may write into it
  std::wstring dirW = toWide(folder);

  // The job is made before the process. Without one the program still runs and killTree falls
  // back to taskkill, which misses descendants whose parent has already ended.
  Job job;
  if (auto j = makeJob(); j.ok()) job = std::move(*j);
  else note("setup runs without a job object (%s); Stop will use taskkill", j.error().message().c_str());

  // 11, 12. Created suspended, so that it runs no instruction (and starts no child) before it
  // is inside the job. With the system's default error mode, not the installer's quiet one
  // (quietMissingMedia): the setup, and what it starts, treat a missing disc as programs usually do.
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, lineBuf.data(), nullptr, nullptr, FALSE,
                      EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED |
                          CREATE_DEFAULT_ERROR_MODE,
                      nullptr,
                      folder.empty() ? nullptr : dirW.c_str(), &si.StartupInfo, &pi))
    return winErr("start", *full);
  Handle thread(pi.hThread);
  if (job && !AssignProcessToJobObject(job->h.get(), pi.hProcess)) {
    note("setup runs without a job object (%s); Stop will use taskkill", winErr("job object", *full).message().c_str());
    job.reset();
  }
  if (ResumeThread(thread.get()) == DWORD(-1)) {
    Error e = winErr("start", *full);
    TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    return e;
  }
  thread.reset();

  // 13. The exit waiter: owns the process handle and the console from here on.
  auto exit = std::make_shared<Exit>();
  exit->process.reset(pi.hProcess);
  exit->con = std::move(con);
  try {
    startTask([exit, job, pid = pi.dwProcessId] {
      WaitForSingleObject(exit->process.get(), INFINITE);
      DWORD code = 0;
      GetExitCodeProcess(exit->process.get(), &code);
      exit->process.reset();
      // Ended by itself, not by killTree: what it left running is let go before the job's last
      // handle can close. (A killTree that comes after this still ends the whole job.)
      if (job && !job->killed) release(job, pid);
      // Closing the console flushes what it still holds into the pipe and then closes the
      // pipe's write end: the reader sees the rest of the output and then its end. It may
      // wait for the reader to drain the pipe, which is why this runs on a thread of its own.
      exit->con.reset();
      std::lock_guard<std::mutex> lock(exit->mu);
      exit->code = code;
      exit->done = true;
      exit->cv.notify_all();
    });
  } catch (const std::system_error& e) {
    // No waiter: nothing would ever end the output, so the process must not run on. The
    // console and the process handle close with `exit`.
    TerminateProcess(exit->process.get(), 1);
    return Error(std::string("start exit waiter: ") + e.what());
  }

  // 14. (The attribute list is deleted on return.)
  auto impl = std::make_unique<Proc::Impl>();
  impl->out = std::move(ourOut);
  impl->in = std::move(ourIn);
  impl->pid = pi.dwProcessId;
  impl->exit = std::move(exit);
  if (job) {
    std::lock_guard<std::mutex> lock(jobsMu);
    jobs()[pi.dwProcessId] = job;
  }
  impl->job = std::move(job);
  return Proc(std::move(impl));
}

void killTree(int64_t pid) {
  if (pid <= 0 || pid > int64_t(MAXDWORD)) return;
  Job job;
  {
    std::lock_guard<std::mutex> lock(jobsMu);
    auto it = jobs().find(DWORD(pid));
    if (it != jobs().end()) job = it->second;  // our copy keeps the handle open while we wait
  }
  if (!job) {
    // A program started without a job (or not by startInConsole). /T takes the tree as far as parent ids
    // still link it, /F forces. A pid that no longer exists makes taskkill fail quietly; its
    // output and result are of no use here.
    note("kill %lld: no job object, ending the tree with taskkill", static_cast<long long>(pid));
    (void)command("taskkill", {"/T", "/F", "/PID", std::to_string(pid)}).run();
    return;
  }
  // Ending the job ends every process in it, whatever became of their parents. The call only
  // starts the ends: wait until the job holds no running process. The caller may be the UI
  // thread, so this waits 5 seconds at most.
  job->killed = true;
  if (!TerminateJobObject(job->h.get(), 1)) {
    note("kill %lld: %s", static_cast<long long>(pid), winErr("end job", "").message().c_str());
    return;
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  long left = activeIn(job->h.get());
  while (left > 0 && std::chrono::steady_clock::now() < until) {
    Sleep(5);
    left = activeIn(job->h.get());
  }
  if (left != 0)
    note("kill %lld: %s after 5 s", static_cast<long long>(pid),
         left < 0 ? "could not count the setup's processes" : strf("%ld of the setup's processes still ran", left).c_str());
}

}  // namespace term
