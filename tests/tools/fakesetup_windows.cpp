// fakesetup on Windows: writes to CONOUT$ and reads CONIN$ itself, since a program attached to
// a pseudo console under Wine gets null standard handles.
#include <windows.h>
#include <shellapi.h>

#include "fakesetup.h"
#include "platform/win.h"
#include "term/cmdline.h"

static HANDLE console(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

void emit(const std::string& s) {
  static HANDLE out = [] {
    HANDLE h = console(L"CONOUT$");
    SetConsoleOutputCP(CP_UTF8);
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode))
      SetConsoleMode(h, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return h;
  }();
  DWORD put = 0;
  for (size_t off = 0; off < s.size(); off += put)
    if (!WriteFile(out, s.data() + off, DWORD(s.size() - off), &put, nullptr) || put == 0) return;
}

bool readInput() {
  HANDLE in = console(L"CONIN$");
  char c;
  DWORD got = 0;
  return ReadFile(in, &c, 1, &got, nullptr) && got == 1;
}

long long spawnSelf(const std::vector<std::string>& args) {
  wchar_t self[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  std::wstring line = toWide(term::winCommandLine(fromWide(self, n), args));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return pi.dwProcessId;
}

std::string spawnAway(const std::vector<std::string>& args) {
  wchar_t self[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  std::wstring line = toWide(term::winCommandLine(fromWide(self, n), args));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr, &si,
                      &pi))
    return "breakaway: refused (error " + std::to_string(GetLastError()) + ")";
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return "breakaway: started";
}

long long selfPid() { return GetCurrentProcessId(); }
void leaveSession() {}
void ignoreHangup() {}

std::string envValue(const std::string& name) {
  wchar_t buf[32768];
  DWORD n = GetEnvironmentVariableW(toWide(name).c_str(), buf, 32768);
  return n ? fromWide(buf, n) : "";
}

std::string currentFolder() {
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetCurrentDirectoryW(MAX_PATH * 4, buf);
  return fromWide(buf, n);
}

std::string errorMode() { return std::to_string(GetErrorMode()); }

void exitWith(unsigned long long code) { ExitProcess(UINT(code)); }

void writeText(const std::string& path, const std::string& text) {
  HANDLE f = CreateFileW(toWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD put;
  WriteFile(f, text.data(), DWORD(text.size()), &put, nullptr);
  CloseHandle(f);
}

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; i < argc; i++) args.push_back(fromWide(argv[i], wcslen(argv[i])));
  LocalFree(argv);
  return runSetup(args);
}
