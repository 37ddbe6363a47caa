// The native half of the crash guard on Windows. A stack overflow is taken at first chance by a
// vectored handler (the unhandled-exception filter would need more stack than is left, and under
// Wine is never reached); every other fault that no one handles reaches the process's
// unhandled-exception filter, on whichever thread it struck; abort() raises SIGABRT. Each only
// hands the fault's context to a reporting thread made at installation, which walks the faulting
// thread's stack, writes the log from fixed buffers, shows the message box and ends the process;
// the faulting thread waits meanwhile, so its stack stays as it was.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <ctime>

#include "base/crashlines.h"
#include "base/fixedtext.h"
#include "platform/crash.h"
#include "platform/dirs.h"
#include "platform/sys.h"
#include "platform/win.h"

namespace {

constexpr ULONG stackGuarantee = 64 * 1024;
// GCC's C++ exceptions travel as SEH exceptions with this code ("GCC" and a kind byte).
constexpr DWORD gccMask = 0x20ffffff, gccCode = 0x20474343;

// What the reporting thread needs, prepared by guardFaults while allocating is still fine.
struct Prepared {
  bool installed = false;
  Handle log;   // the program log, opened for appending
  Handle wake;  // set when a fault is handed over
  Handle thread;
  DWORD reporterId = 0;
  long offset = 0;
  char logFile[4096] = {};
  LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;
};
Prepared prep;

// The thread whose fault is being reported, 0 while none is.
std::atomic<DWORD> faulting{0};

// The fault handed over: its record (or a fixed description), context and stack's bounds.
EXCEPTION_RECORD faultRecord;
bool haveRecord = false;
const char* faultText = nullptr;
CONTEXT faultContext;
ULONG_PTR faultLow = 0, faultHigh = 0;

char whatBuf[512];
char stackBuf[16 * 1024];
char entryBuf[20 * 1024];
char boxBuf[8 * 1024];
wchar_t boxWide[8 * 1024];
StackScratch scratch;

[[noreturn]] void die() {
  TerminateProcess(GetCurrentProcess(), 1);
  for (;;) Sleep(INFINITE);
}

void writeAll(HANDLE h, const char* p, size_t n) {
  while (h && h != INVALID_HANDLE_VALUE && n > 0) {
    DWORD w = 0;
    if (!WriteFile(h, p, DWORD(n), &w, nullptr) || w == 0) return;
    p += w;
    n -= w;
  }
}

void describe(FixedText& what) {
  if (!haveRecord) {
    what.add(faultText);
    return;
  }
  const EXCEPTION_RECORD& r = faultRecord;
  DWORD64 at = DWORD64(r.ExceptionAddress);
  auto access = [&](const char* kind) {
    what.add(kind);
    if (r.NumberParameters >= 2) {
      ULONG_PTR how = r.ExceptionInformation[0];
      what.add(how == 0 ? " reading " : how == 1 ? " writing " : how == 8 ? " executing " : " at ");
      what.hex(r.ExceptionInformation[1]);
    }
  };
  switch (r.ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION: access("access violation"); break;
    case EXCEPTION_IN_PAGE_ERROR: access("in-page error"); break;
    case EXCEPTION_STACK_OVERFLOW: what.add("stack overflow"); break;
    case EXCEPTION_INT_DIVIDE_BY_ZERO: what.add("integer division by zero"); break;
    case EXCEPTION_INT_OVERFLOW: what.add("integer overflow"); break;
    case EXCEPTION_ILLEGAL_INSTRUCTION: what.add("illegal instruction at ").hex(at); break;
    case EXCEPTION_PRIV_INSTRUCTION: what.add("privileged instruction at ").hex(at); break;
    case EXCEPTION_BREAKPOINT: what.add("breakpoint at ").hex(at); break;
    case EXCEPTION_DATATYPE_MISALIGNMENT: what.add("misaligned access at ").hex(at); break;
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW: what.add("floating-point fault at ").hex(at); break;
    default: what.add("exception at ").hex(at); break;
  }
  what.add(" (exception ").hex(r.ExceptionCode).add(")");
}

// The report: on the reporting thread, or on the faulting one when there is no reporting thread.
[[noreturn]] void report() {
  FixedText what(whatBuf, sizeof whatBuf);
  describe(what);
  DWORD64 frames[StackScratch::maxFrames];
  int n = walkStack(faultContext, faultLow, faultHigh, frames, StackScratch::maxFrames);
  FixedText stack(stackBuf, sizeof stackBuf);
  addFrames(stack, frames, n, scratch);

  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULARGE_INTEGER u;
  u.LowPart = ft.dwLowDateTime;
  u.HighPart = ft.dwHighDateTime;
  int64_t now = int64_t((u.QuadPart - 116444736000000000ull) / 10000000ull);
  FixedText entry(entryBuf, sizeof entryBuf);
  panicEntry(entry, now, prep.offset, what.c_str(), stack.c_str());
  writeAll(prep.log.get(), entry.c_str(), entry.size());
  stoppedLine(entry, now, prep.offset, what.c_str());
  writeAll(prep.log.get(), entry.c_str(), entry.size());

  entry.clear();
  entry.add(what.c_str()).endLine();
  writeAll(GetStdHandle(STD_ERROR_HANDLE), entry.c_str(), entry.size());

  FixedText box(boxBuf, sizeof boxBuf);
  stoppedBox(box, what.c_str(), prep.logFile);
  int m = MultiByteToWideChar(CP_UTF8, 0, box.c_str(), int(box.size()), boxWide, int(sizeof boxWide / sizeof boxWide[0]) - 1);
  boxWide[m > 0 ? m : 0] = 0;
  MessageBoxW(nullptr, boxWide, L"recomp installer", MB_OK | MB_ICONERROR);
  die();
}

// On the faulting thread: hands the fault over and waits for the end.
[[noreturn]] void hand(const EXCEPTION_RECORD* rec, const CONTEXT& ctx, const char* text) {
  DWORD me = GetCurrentThreadId();
  if (me == prep.reporterId) die();  // the report itself failed
  DWORD none = 0;
  if (!faulting.compare_exchange_strong(none, me)) {
    if (none == me) die();  // a fault while handing one over
    for (;;) Sleep(INFINITE);  // another thread's fault is being reported
  }
  haveRecord = rec != nullptr;
  if (rec) faultRecord = *rec;
  faultText = text;
  faultContext = ctx;
  GetCurrentThreadStackLimits(&faultLow, &faultHigh);
  if (prep.thread && SetEvent(prep.wake.get())) {
    for (;;) Sleep(INFINITE);
  }
  report();
}

LONG CALLBACK firstChance(EXCEPTION_POINTERS* ep) {
  if (ep->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW) hand(ep->ExceptionRecord, *ep->ContextRecord, nullptr);
  return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI lastChance(EXCEPTION_POINTERS* ep) {
  DWORD code = ep->ExceptionRecord->ExceptionCode;
  // Errors and warnings (the two top bits of the code) that no one handled are faults.
  if ((code >> 30) >= 2) hand(ep->ExceptionRecord, *ep->ContextRecord, nullptr);
  // The rest as before: a C++ exception that no handler wants is continued (MinGW's own filter
  // does so), so that std::terminate runs on top of the throw.
  if (prep.previous) return prep.previous(ep);
  if ((code & gccMask) == gccCode && !(ep->ExceptionRecord->ExceptionFlags & EXCEPTION_NONCONTINUABLE))
    return EXCEPTION_CONTINUE_EXECUTION;
  return EXCEPTION_CONTINUE_SEARCH;
}

void onAbort(int) {
  CONTEXT c;
  RtlCaptureContext(&c);
  hand(nullptr, c, "aborted (SIGABRT)");
}

DWORD WINAPI reporterMain(void*) {
  WaitForSingleObject(prep.wake.get(), INFINITE);
  report();
}

}  // namespace

ThreadGuard::ThreadGuard() {
  // Room that a stack overflow still leaves for handling it; it cannot be taken back.
  ULONG size = stackGuarantee;
  (void)SetThreadStackGuarantee(&size);
}

ThreadGuard::~ThreadGuard() = default;

void guardFaults(const std::string& logFile) {
  if (prep.installed) return;
  prep.installed = true;
  prep.log.reset(CreateFileW(longPath(logFile).c_str(), FILE_APPEND_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  std::tm tm{};
  localTime(int64_t(std::time(nullptr)), &tm, &prep.offset);
  FixedText path(prep.logFile, sizeof prep.logFile);
  path.add(logFile.c_str());
  ThreadGuard mainGuard;
  prep.wake.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (prep.wake) prep.thread.reset(CreateThread(nullptr, 0, reporterMain, nullptr, 0, &prep.reporterId));
  AddVectoredExceptionHandler(1, firstChance);
  prep.previous = SetUnhandledExceptionFilter(lastChance);
  std::signal(SIGABRT, onAbort);
}

void crashBoxMode() { (void)unsetEnv("RECOMP_CRASH_BOX"); }
