// Running programs from tests on Windows: CreateProcessW with two polled pipes.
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
  HANDLE h[4] = {};
  if (!CreatePipe(&h[0], &h[1], &sa, 0) || !CreatePipe(&h[2], &h[3], &sa, 0)) {
    r.err = "(the test could not make its pipes: " + sysText(GetLastError()) + ")";
    for (HANDLE x : h)
      if (x) CloseHandle(x);
    return r;
  }
  Handle outR(h[0]), outW(h[1]), errR(h[2]), errW(h[3]);
  SetHandleInformation(outR.get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errR.get(), HANDLE_FLAG_INHERIT, 0);
  // No input: a program that reads it sees its end rather than the test's console.
  Handle in(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
  if (!in) {
    r.err = "(the test could not open NUL: " + sysText(GetLastError()) + ")";
    return r;
  }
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
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in.get();
  si.StartupInfo.hStdOutput = outW.get();
  si.StartupInfo.hStdError = errW.get();
  HANDLE inherit[3] = {in.get(), outW.get(), errW.get()};
  // Only these: CreateProcessW would otherwise hand on every inheritable handle open in the test
  // at that moment, and the C runtime's files are inheritable. A tool that another thread is
  // copying (to start next) would stay open for writing in this child for as long as it runs,
  // and starting that tool would then fail on the sharing violation.
  InheritOnly only(inherit, 3);
  if (!only.ok()) {
    r.err = "(the test could not make the attribute list: " + sysText(GetLastError()) + ")";
    return r;
  }
  si.lpAttributeList = only.get();
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessW(nullptr, wcmd.data(), nullptr, nullptr, TRUE,
                           CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, block.data(), nullptr,
                           &si.StartupInfo, &pi);
  // Said in err, so that a test failing on a program that never ran says why it did not.
  if (!ok) {
    r.err = "(the test could not start " + cmd + ": " + sysText(GetLastError()) + ")";
    return r;
  }
  // Our copies of the write ends go: the pipes then end with the child and what inherited from it.
  outW.reset();
  errW.reset();
  in.reset();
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
  // Told at once: a program that ends within the first wait still gave its id.
  bool done = during && during((long long)pi.dwProcessId);
  DWORD waited = 0;
  bool timedOut = false;
  while (WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT) {
    drain(outR.get(), &r.out);
    drain(errR.get(), &r.err);
    if (during && !done) done = during((long long)pi.dwProcessId);
    waited += 50;
    if (waited > DWORD(timeoutSeconds) * 1000) {
      TerminateProcess(pi.hProcess, 1);
      timedOut = true;
      break;
    }
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  drain(outR.get(), &r.out);
  drain(errR.get(), &r.err);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  if (!timedOut) r.status = int(code);
  return r;
}
