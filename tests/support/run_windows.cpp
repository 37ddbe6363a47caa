// Running programs from tests on Windows: CreateProcessW with two pipes read by threads.
#include <windows.h>


#include "base/path.h"
#include "platform/win.h"
#include "support/run.h"

std::string built(const std::string& rel) { return join({BUILD_DIR, rel}) + ".exe"; }

static std::string quote(const std::string& a) {
  if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
  std::string q = "\"";
  size_t bs = 0;
  for (char c : a) {
    if (c == '\\') {
      bs++;
      continue;
    }
    if (c == '"') q.append(bs * 2 + 1, '\\');
    else q.append(bs, '\\');
    bs = 0;
    q.push_back(c);
  }
  q.append(bs * 2, '\\');
  return q + "\"";
}

Ran runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeoutSeconds,
               const std::function<bool(long long)>& during) {
  Ran r;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE outR, outW, errR, errW;
  if (!CreatePipe(&outR, &outW, &sa, 0) || !CreatePipe(&errR, &errW, &sa, 0)) {
    r.err = "(the test could not make its pipes: " + sysText(GetLastError()) + ")";
    return r;
  }
  SetHandleInformation(outR, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errR, HANDLE_FLAG_INHERIT, 0);
  // The environment block: ours, then the changes.
  std::vector<std::pair<std::string, std::string>> vars;
  {
    wchar_t* block = GetEnvironmentStringsW();
    for (wchar_t* p = block; *p; p += wcslen(p) + 1) {
      std::string e = fromWide(p);
      size_t eq = e.find('=', 1);
      if (eq != std::string::npos) vars.push_back({e.substr(0, eq), e.substr(eq + 1)});
    }
    FreeEnvironmentStringsW(block);
  }
  for (const std::string& e : env) {
    size_t eq = e.find('=');
    std::string name = e.substr(0, eq), value = e.substr(eq + 1);
    for (size_t i = 0; i < vars.size();) {
      if (_stricmp(vars[i].first.c_str(), name.c_str()) == 0) vars.erase(vars.begin() + long(i));
      else i++;
    }
    if (!value.empty()) vars.push_back({name, value});
  }
  std::wstring block;
  for (auto& [n, v] : vars) block += toWide(n + "=" + v) + L'\0';
  block += L'\0';
  std::string cmd;
  for (const std::string& a : argv) cmd += (cmd.empty() ? "" : " ") + quote(a);
  std::wstring wcmd = toWide(cmd);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = outW;
  si.hStdError = errW;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessW(nullptr, wcmd.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                           nullptr, &si, &pi);
  // Said in err, so that a test failing on a program that never ran says why it did not.
  if (!ok) r.err = "(the test could not start " + cmd + ": " + sysText(GetLastError()) + ")";
  CloseHandle(outW);
  CloseHandle(errW);
  if (!ok) {
    CloseHandle(outR);
    CloseHandle(errR);
    return r;
  }
  CloseHandle(pi.hThread);
  // Pipes are polled, never read blocking: a process the child starts (Wine's desktop process,
  // for one) may inherit the write ends and keep them open after the child has ended.
  auto drain = [](HANDLE h, std::string* s) {
    DWORD avail = 0;
    while (PeekNamedPipe(h, nullptr, 0, nullptr, &avail, nullptr) && avail > 0) {
      char buf[4096];
      DWORD n = 0;
      if (!ReadFile(h, buf, avail < sizeof buf ? avail : DWORD(sizeof buf), &n, nullptr) || n == 0) break;
      s->append(buf, n);
    }
  };
  bool done = false;
  DWORD waited = 0;
  bool timedOut = false;
  while (WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT) {
    drain(outR, &r.out);
    drain(errR, &r.err);
    if (during && !done) done = during((long long)pi.dwProcessId);
    waited += 50;
    if (waited > DWORD(timeoutSeconds) * 1000) {
      TerminateProcess(pi.hProcess, 1);
      timedOut = true;
      break;
    }
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  drain(outR, &r.out);
  drain(errR, &r.err);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(outR);
  CloseHandle(errR);
  if (!timedOut) r.status = int(code);
  return r;
}
