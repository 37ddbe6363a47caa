// The console go-between on Windows: under Wine a program attached to a pseudo console gets null
// standard handles (Windows gives it the console's own), so a command script's plain `echo` goes
// nowhere. There startInConsole runs this program's own executable in a hidden mode instead: attached to
// the pseudo console, it opens CONIN$ and CONOUT$ and starts the setup with them as its standard
// handles, waits for it and ends with its exit code. The mode is entered before main, by a static
// initialiser of this file, which every program that can call startInConsole links (startInConsole reaches the
// file through goBetweenLine): the test runners and tools become go-betweens as the installer
// does, without a line of their own.
#include <windows.h>

#include <string>

#include "platform/win.h"
#include "term/cmdline.h"
#include "term/relay.h"

namespace term {

namespace {

// The go-between's first argument. Nothing else starts the installer with it.
constexpr wchar_t marker[] = L"-console-go-between";

// What follows the program's own name in a command line, from its first non-blank character:
// the name is read as CreateProcessW reads it (to the closing quote when it starts with one,
// else to the first blank).
const wchar_t* afterProgram(const wchar_t* line) {
  const wchar_t* p = line;
  if (*p == L'"') {
    p++;
    while (*p && *p != L'"') p++;
    if (*p) p++;
  } else {
    while (*p && *p != L' ' && *p != L'\t') p++;
  }
  while (*p == L' ' || *p == L'\t') p++;
  return p;
}

// The setup's command line when this process was started as the go-between, exactly as startInConsole
// composed it; null otherwise.
const wchar_t* setupLine() {
  const wchar_t* rest = afterProgram(GetCommandLineW());
  size_t n = wcslen(marker);
  if (wcsncmp(rest, marker, n) != 0 || rest[n] != L' ') return nullptr;
  return rest + n + 1;
}

// Writes text to the console, for the one failure that only the go-between sees.
void say(HANDLE out, const std::string& text) {
  DWORD put = 0;
  if (out != INVALID_HANDLE_VALUE) WriteFile(out, text.data(), DWORD(text.size()), &put, nullptr);
}

[[noreturn]] void goBetween(const wchar_t* line) {
  // Inheritable, so that the setup gets them; this process holds no other inheritable handle
  // (startInConsole gives it none), so nothing else leaks into the setup.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                          OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                           OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  // Without a console (which startInConsole never leaves it) the setup still runs, as it would without
  // the go-between.
  if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE) {
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = out;
  }
  std::wstring cmd = line;
  PROCESS_INFORMATION pi{};
  // No creation flags: the setup shares this process's console, job and current folder, and
  // inherits its environment.
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    DWORD e = GetLastError();
    // The marker line makes it the build's reason, as a failed start is without a go-between.
    say(out, "Setup stopped: Could not start the setup: " + sysText(e) + ".\r\n");
    ExitProcess(e ? UINT(e) : 1);
  }
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  ExitProcess(code);
}

// Runs before main: the go-between never reaches the program's own start-up.
const bool served = [] {
  if (const wchar_t* line = setupLine()) goBetween(line);
  return false;
}();

}  // namespace

bool needGoBetween() {
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

Result<std::wstring> goBetweenLine(const std::wstring& setup) {
  (void)served;
  std::wstring self(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()));
  if (n == 0 || n >= self.size()) return winErr("find the installer's own program", "");
  self.resize(n);
  return toWide(winCommandLine(fromWide(self), {})) + L" " + marker + L" " + setup;
}

}  // namespace term
