// Hidden commands on POSIX systems: posix_spawn with no shell, the inherited environment plus the
// command's entries, standard input and error on /dev/null, standard output on /dev/null or a pipe.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/dirs.h"
#include "platform/fs.h"
#include "term/cmdline.h"
#include "platform/unix.h"
#include "term/term.h"

extern char** environ;

namespace term {

static bool executable(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

Result<std::string> lookPath(const std::string& name) {
  fileStatusWatch(name);
  if (name.find('/') != std::string::npos) {
    if (executable(name)) return name;
    return Error(name + ": no executable file of that name");
  }
  if (!name.empty()) {
    std::string path = getEnv("PATH");
    size_t from = 0;
    for (;;) {
      size_t colon = path.find(':', from);
      std::string d = path.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
      if (d.empty()) d = ".";  // an empty element means the current folder
      std::string full = d + "/" + name;
      if (executable(full)) return full;
      if (colon == std::string::npos) break;
      from = colon + 1;
    }
  }
  return Error(name + ": not found in the search path");
}

struct Child::Impl {
  pid_t pid = 0;
};

Child::Child() = default;
Child::Child(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;
// A child never waited for stays a zombie until the installer ends; callers that do not need its
// status hand it to a waiting task.
Child::~Child() = default;

int64_t Child::pid() const { return impl_ ? impl_->pid : 0; }

Result<int64_t> Child::wait() {
  if (!impl_ || impl_->pid <= 0) return Error("wait: no process");
  int st = 0;
  for (;;) {
    pid_t r = ::waitpid(impl_->pid, &st, 0);
    if (r >= 0) break;
    if (errno != EINTR) return Error(strf("wait %d: %s", int(impl_->pid), std::strerror(errno)));
  }
  impl_->pid = 0;
  if (WIFEXITED(st)) return int64_t(WEXITSTATUS(st));
  if (WIFSIGNALED(st)) return int64_t(128 + WTERMSIG(st));  // the shell's convention
  return int64_t(255);
}

namespace {

struct Actions {
  posix_spawn_file_actions_t fa;
  Actions() { posix_spawn_file_actions_init(&fa); }
  ~Actions() { posix_spawn_file_actions_destroy(&fa); }
};

struct Attrs {
  posix_spawnattr_t a;
  Attrs() { posix_spawnattr_init(&a); }
  ~Attrs() { posix_spawnattr_destroy(&a); }
};
}  // namespace

// Starts c; with out set, the child's standard output goes into a pipe whose read end is stored there.
static Result<Child> spawn(const Cmd& c, Fd* out) {
  auto full = lookPath(c.name);
  if (!full.ok()) return full.error();

  std::vector<std::string> base;
  for (char** e = environ; e && *e; e++) base.emplace_back(*e);
  std::vector<std::string> env = mergeEnv(base, c.env, false);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> argStore;
  argStore.push_back(c.name);
  argStore.insert(argStore.end(), c.args.begin(), c.args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  Fd readEnd, writeEnd;
  if (out) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return Error(strf("pipe: %s", std::strerror(errno)));
    readEnd = Fd(p[0]);
    writeEnd = Fd(p[1]);
  }

  Actions fa;
  posix_spawn_file_actions_addopen(&fa.fa, 0, "/dev/null", O_RDONLY, 0);
  if (out) posix_spawn_file_actions_adddup2(&fa.fa, writeEnd.get(), 1);
  else posix_spawn_file_actions_addopen(&fa.fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa.fa, 2, "/dev/null", O_WRONLY, 0);
  if (!c.dir.empty()) posix_spawn_file_actions_addchdir_np(&fa.fa, c.dir.c_str());

  // The child starts with no blocked signals and SIGPIPE at its default, whatever this
  // process's threads have set.
  Attrs at;
  sigset_t none, def;
  sigemptyset(&none);
  sigemptyset(&def);
  sigaddset(&def, SIGPIPE);
  posix_spawnattr_setsigmask(&at.a, &none);
  posix_spawnattr_setsigdefault(&at.a, &def);
  posix_spawnattr_setflags(&at.a, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int err = posix_spawn(&pid, full->c_str(), &fa.fa, &at.a, argv.data(), envp.data());
  if (err != 0) {
    if (!c.dir.empty() && !isDir(c.dir)) return Error(strf("chdir %s: %s", c.dir.c_str(), std::strerror(err)));
    return Error(strf("start %s: %s", full->c_str(), std::strerror(err)));
  }
  if (out) *out = std::move(readEnd);
  auto impl = std::make_unique<Child::Impl>();
  impl->pid = pid;
  return Child(std::move(impl));
}

Result<Child> Cmd::start() const { return spawn(*this, nullptr); }

Result<Output> Cmd::output() const {
  Fd r;
  auto child = spawn(*this, &r);
  if (!child.ok()) return child.error();
  Output o;
  char buf[65536];
  Error readErr;
  for (;;) {
    ssize_t n = ::read(r.get(), buf, sizeof buf);
    if (n > 0) {
      o.out.append(buf, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readErr = Error(strf("read output of %s: %s", name.c_str(), std::strerror(errno)));
    break;
  }
  r.reset();
  auto st = child->wait();
  if (readErr) return readErr;
  if (!st.ok()) return st.error();
  o.status = *st;
  return o;
}

}  // namespace term
