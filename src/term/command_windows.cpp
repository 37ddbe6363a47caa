// Hidden commands on Windows: CreateProcessW with CREATE_NO_WINDOW and a hidden show state, the
// command line composed by the standard quoting rules, a UTF-16 environment block made of the
// inherited one plus the command's entries, and standard handles on NUL or an output pipe.
#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "base/path.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "platform/win.h"
#include "term/cmdline.h"
#include "term/term.h"

namespace term {

static std::vector<std::string> exeExtensions() {
  std::string list = getEnv("PATHEXT");
  if (list.empty()) list = ".com;.exe;.bat;.cmd";
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    size_t semi = list.find(';', from);
    std::string e = list.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
    if (!e.empty()) {
      if (e[0] != '.') e.insert(0, ".");
      for (char& ch : e) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      out.push_back(e);
    }
    if (semi == std::string::npos) break;
    from = semi + 1;
  }
  return out;
}

// A file named f, or f with one of the executable extensions; "" when neither exists.
static std::string findExecutable(const std::string& f, const std::vector<std::string>& exts) {
  size_t dot = f.rfind('.');
  size_t sepAt = f.find_last_of(":\\/");
  bool hasExt = dot != std::string::npos && (sepAt == std::string::npos || dot > sepAt);
  if (hasExt && fileExists(f)) return f;
  for (const std::string& e : exts)
    if (fileExists(f + e)) return f + e;
  return "";
}

Result<std::string> lookPath(const std::string& name) {
  fileStatusWatch(name);
  std::vector<std::string> exts = exeExtensions();
  if (name.find_first_of(":\\/") != std::string::npos) {
    std::string f = findExecutable(name, exts);
    if (!f.empty()) return f;
    return Error(name + ": no executable file of that name");
  }
  if (!name.empty()) {
    // The current folder is not searched: only the folders that PATH names.
    std::string path = getEnv("PATH");
    size_t from = 0;
    for (;;) {
      size_t semi = path.find(';', from);
      std::string d = path.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
      d.erase(std::remove(d.begin(), d.end(), '"'), d.end());
      if (!d.empty()) {
        std::string f = findExecutable(join({d, name}), exts);
        if (!f.empty()) return f;
      }
      if (semi == std::string::npos) break;
      from = semi + 1;
    }
  }
  return Error(name + ": not found in the search path");
}

struct Child::Impl {
  Handle proc;
  DWORD pid = 0;
};

Child::Child() = default;
Child::Child(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;
Child::~Child() = default;

int64_t Child::pid() const { return impl_ ? int64_t(impl_->pid) : 0; }

Result<int64_t> Child::wait() {
  if (!impl_ || !impl_->proc) return Error("wait: no process");
  if (WaitForSingleObject(impl_->proc.get(), INFINITE) != WAIT_OBJECT_0) return winErr("wait", strf("%lu", impl_->pid));
  DWORD code = 0;
  if (!GetExitCodeProcess(impl_->proc.get(), &code)) return winErr("exit code", strf("%lu", impl_->pid));
  impl_->proc.reset();
  return int64_t(code);  // unsigned: a status with the top bit set stays positive
}

static std::vector<wchar_t> envBlock(const std::vector<std::string>& extra) {
  std::vector<std::string> base;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* p = env; *p; p += wcslen(p) + 1) base.push_back(fromWide(p, wcslen(p)));
    FreeEnvironmentStringsW(env);
  }
  std::vector<wchar_t> block;
  for (const std::string& e : mergeEnv(base, extra, true)) {
    std::wstring w = toWide(e);
    block.insert(block.end(), w.begin(), w.end());
    block.push_back(L'\0');
  }
  if (block.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

static Handle openNul(DWORD access) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return Handle(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
}

// Starts c; with out set, the child's standard output goes into a pipe whose read end is stored there.
static Result<Child> spawn(const Cmd& c, Handle* out) {
  auto full = lookPath(c.name);
  if (!full.ok()) return full.error();

  Handle in = openNul(GENERIC_READ);
  Handle err = openNul(GENERIC_WRITE);
  Handle readEnd, writeEnd;
  if (out) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE r = nullptr, w = nullptr;
    if (!CreatePipe(&r, &w, &sa, 0)) return winErr("pipe", c.name);
    readEnd.reset(r);
    writeEnd.reset(w);
    // Our end stays here: only the write end is inherited.
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  } else {
    writeEnd = openNul(GENERIC_WRITE);
  }
  if (!in || !err || !writeEnd) return winErr("open", "NUL");

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in.get();
  si.StartupInfo.hStdOutput = writeEnd.get();
  si.StartupInfo.hStdError = err.get();
  if (c.hidden) {
    si.StartupInfo.dwFlags |= STARTF_USESHOWWINDOW;
    si.StartupInfo.wShowWindow = SW_HIDE;
  }

  HANDLE inherit[3] = {in.get(), writeEnd.get(), err.get()};
  InheritOnly only(inherit, 3);
  if (!only.ok()) return winErr("attribute list", c.name);
  si.lpAttributeList = only.get();

  std::wstring line = toWide(winCommandLine(*full, c.args, c.cmdSafe));
  std::vector<wchar_t> lineBuf(line.begin(), line.end());
  lineBuf.push_back(L'\0');  // CreateProcessW may write into the command line
  std::vector<wchar_t> env;
  if (!c.env.empty()) env = envBlock(c.env);
  std::wstring dirW = toWide(c.dir);

  // The system's default error mode, not the installer's quiet one (quietMissingMedia): a launcher
  // and the game it starts treat a missing disc as programs usually do.
  DWORD flags = CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_DEFAULT_ERROR_MODE;
  if (c.hidden) flags |= CREATE_NO_WINDOW;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, lineBuf.data(), nullptr, nullptr, TRUE, flags, env.empty() ? nullptr : env.data(),
                      c.dir.empty() ? nullptr : dirW.c_str(), &si.StartupInfo, &pi)) {
    DWORD code = GetLastError();
    if (!c.dir.empty() && !isDir(c.dir)) return winErr("chdir", c.dir, code);
    return winErr("start", *full, code);
  }
  CloseHandle(pi.hThread);
  // Our copies of the child's standard handles close as `in`, `err` and `writeEnd` leave scope:
  // from then on the pipe reports its end once the child (and whatever inherited it) has ended.
  if (out) *out = std::move(readEnd);
  auto impl = std::make_unique<Child::Impl>();
  impl->proc.reset(pi.hProcess);
  impl->pid = pi.dwProcessId;
  return Child(std::move(impl));
}

Result<Child> Cmd::start() const { return spawn(*this, nullptr); }

Result<Output> Cmd::output() const {
  Handle r;
  auto child = spawn(*this, &r);
  if (!child.ok()) return child.error();
  Output o;
  char buf[65536];
  Error readErr;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(r.get(), buf, sizeof buf, &got, nullptr)) {
      DWORD e = GetLastError();
      if (e != ERROR_BROKEN_PIPE) readErr = winErr("read output of", name, e);
      break;
    }
    if (got == 0) break;
    o.out.append(buf, got);
  }
  r.reset();
  auto st = child->wait();
  if (readErr) return readErr;
  if (!st.ok()) return st.error();
  o.status = *st;
  return o;
}

}  // namespace term
