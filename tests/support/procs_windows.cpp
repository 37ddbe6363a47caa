// Process helpers for tests on Windows; under Wine the host's processes are read from its /proc.
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <string>
#include <vector>

#include "platform/win.h"
#include "platform/wine.h"
#include "support/procs.h"

bool processAlive(int64_t pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
  if (!h) return false;
  DWORD code = 0;
  bool alive = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  CloseHandle(h);
  return alive;
}

int64_t openHandles() {
  DWORD n = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &n)) return -1;
  return int64_t(n);
}

double cpuSeconds() {
  FILETIME made, ended, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &made, &ended, &kernel, &user)) return 0;
  auto secs = [](FILETIME t) { return double(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7; };
  return secs(kernel) + secs(user);
}

bool underWine() { return runningUnderWine(); }

void terminate(int64_t pid) {
  HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, DWORD(pid));
  if (!h) return;
  TerminateProcess(h, 1);
  WaitForSingleObject(h, 5000);
  CloseHandle(h);
}

std::string threadStacks(int64_t) { return "(no stacks: the Windows tests have no debugger to attach)"; }

std::string hostProcFolder() { return underWine() ? "Z:\\proc" : ""; }

std::vector<HostProcess> systemProcessesWith(const std::string& text) {
  // The command line of another process: ntdll's ProcessCommandLineInformation (Windows 8.1 on).
  using QueryFn = LONG(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);
  static const auto query =
      reinterpret_cast<QueryFn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  constexpr ULONG commandLineInformation = 60;
  std::vector<HostProcess> out;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE || !query) return out;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e)) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, e.th32ProcessID);
    if (!h) continue;
    std::vector<char> buf(65536);
    ULONG got = 0;
    if (query(h, commandLineInformation, buf.data(), ULONG(buf.size()), &got) >= 0) {
      const auto* line = reinterpret_cast<const UNICODE_STRING*>(buf.data());
      std::string command = fromWide(line->Buffer, line->Length / sizeof(wchar_t));
      if (command.find(text) != std::string::npos) out.push_back({int64_t(e.th32ProcessID), command});
    }
    CloseHandle(h);
  }
  CloseHandle(snap);
  return out;
}

void endHostProcess(int64_t pid) {
  if (!underWine()) {
    terminate(pid);
    return;
  }
  // The host's own kill, which Wine runs as a host program (giving no handle to wait on): the
  // process may be one the wineserver no longer knows.
  std::wstring line = L"Z:\\bin\\sh -c \"kill -9 " + std::to_wstring(pid) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) return;
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  for (int i = 0; i < 500 && hostProcessRuns(pid); i++) Sleep(10);
}
