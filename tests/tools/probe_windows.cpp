// A program that reports how it was started: its folder, raw command line, arguments as
// CommandLineToArgvW splits them, its show-window setting and the PROBE_ environment (any case) entries.
// Tests use it directly and, copied under another name, as a stand-in for a system tool.
//   PROBE_LOG   the report goes to this file (appended) instead of standard output
//   PROBE_QUIET no report at all
//   PROBE_OUT   printed as it is (UTF-8) on standard output (what a stand-in answers)
//   PROBE_BIG   that many bytes of "x" and a line break on standard output
//   PROBE_EXIT  the exit status
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

static std::string utf8(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(size_t(n > 0 ? n : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  s.resize(s.size() - 1);
  return s;
}

static bool env(const wchar_t* name, std::string* out) {
  wchar_t buf[32768];
  DWORD n = GetEnvironmentVariableW(name, buf, 32768);
  if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
  buf[n < 32768 ? n : 32767] = 0;
  *out = utf8(buf);
  return true;
}

static void writeAll(HANDLE h, const std::string& s) {
  DWORD put = 0;
  for (size_t off = 0; off < s.size(); off += put)
    if (!WriteFile(h, s.data() + off, DWORD(s.size() - off), &put, nullptr)) return;
}

int main() {
  std::string r;
  wchar_t cwd[MAX_PATH * 4];
  GetCurrentDirectoryW(MAX_PATH * 4, cwd);
  r += "cwd=" + utf8(cwd) + "\n";
  r += "line=" + utf8(GetCommandLineW()) + "\n";
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; i < argc; i++) r += "arg=" + utf8(argv[i]) + "\n";
  LocalFree(argv);
  STARTUPINFOW si{};
  GetStartupInfoW(&si);
  r += "show=" + std::to_string((si.dwFlags & STARTF_USESHOWWINDOW) ? int(si.wShowWindow) : -1) + "\n";
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1)
      if (_wcsnicmp(p, L"PROBE_", 6) == 0 || wcsncmp(p, L"PICK_TITLE=", 11) == 0 || wcsncmp(p, L"TARGETS=", 8) == 0)
        r += "env=" + utf8(p) + "\n";
    FreeEnvironmentStringsW(block);
  }
  r += "end\n";
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  writeAll(GetStdHandle(STD_ERROR_HANDLE), "noise on standard error\n");

  std::string v;
  if (env(L"PROBE_QUIET", &v)) {
  } else if (env(L"PROBE_LOG", &v)) {
    int n = MultiByteToWideChar(CP_UTF8, 0, v.c_str(), -1, nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, v.c_str(), -1, w.data(), n);
    HANDLE f = CreateFileW(w.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      writeAll(f, r);
      CloseHandle(f);
    }
  } else {
    writeAll(out, r);
  }
  if (env(L"PROBE_OUT", &v)) writeAll(out, v);
  if (env(L"PROBE_BIG", &v)) writeAll(out, std::string(size_t(std::atol(v.c_str())), 'x') + "\n");
  return env(L"PROBE_EXIT", &v) ? std::atoi(v.c_str()) : 0;
}
