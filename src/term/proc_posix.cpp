// The pseudo-console runner on POSIX systems: the program runs in a session of its own on a fresh
// pty of 250 × 50; its output streams from the pty's master side. When the program exits by
// itself, the terminal is hung up for what still holds it, as a closed terminal would be, and
// what ignores that is let go; the output ends once drained. killTree ends the process group and
// every descendant found under /proc.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/task.h"
#include "platform/unix.h"
#include "term/cmdline.h"
#include "term/term.h"

namespace term {

namespace {

constexpr unsigned short cols = 250, rows = 50;

Error sysErr(const char* what) { return Error(strf("%s: %s", what, std::strerror(errno))); }

// What the exit waiter hands to wait and the reader: the exit code, published by the done
// signal, which also makes the wake pipe readable for a reader waiting in poll.
struct Exit {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  int64_t code = 0;
  Fd wake, wakeW;

  bool ended() {
    std::lock_guard<std::mutex> lock(mu);
    return done;
  }
};

struct ProcInfo {
  char state = 0;
  pid_t ppid = 0, pgrp = 0, session = 0;
};

// Every process in /proc with its parent, group and session.
std::map<pid_t, ProcInfo> processes() {
  std::map<pid_t, ProcInfo> out;
  DIR* d = ::opendir("/proc");
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    char* end;
    long pid = std::strtol(e->d_name, &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    char path[64], buf[512];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) continue;
    buf[n] = '\0';
    // "pid (comm) state ppid pgrp session ...": comm may hold spaces and parentheses.
    char* close = std::strrchr(buf, ')');
    if (!close) continue;
    ProcInfo pi;
    int ppid, pgrp, sid;
    if (std::sscanf(close + 1, " %c %d %d %d", &pi.state, &ppid, &pgrp, &sid) != 4) continue;
    pi.ppid = ppid, pi.pgrp = pgrp, pi.session = sid;
    out[pid_t(pid)] = pi;
  }
  ::closedir(d);
  return out;
}

bool dead(char state) { return state == 'Z' || state == 'X' || state == 'x'; }

// Adds to tree the processes of root's tree found in ps: root, its group and its session
// (members whose parent has died are still there), and every descendant by parent link. This
// process is never one of them. Returns whether anything was added.
bool grow(std::set<pid_t>& tree, const std::map<pid_t, ProcInfo>& ps, pid_t root) {
  const pid_t self = ::getpid();
  bool grew = false;
  for (bool again = true; again;) {
    again = false;
    for (const auto& [p, info] : ps) {
      if (p == self || tree.count(p)) continue;
      if (p == root || info.pgrp == root || info.session == root || tree.count(info.ppid)) {
        tree.insert(p);
        again = grew = true;
      }
    }
  }
  return grew;
}

// Whether process p has a descriptor open on the terminal named tty ("/dev/pts/N"). Only the
// links are read, never the files behind them, so a descriptor on a hung mount cannot block it.
bool holds(pid_t p, const std::string& tty) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/fd", int(p));
  DIR* d = ::opendir(path);
  if (!d) return false;  // gone, or another user's
  bool found = false;
  char link[256];
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    char fd[64 + sizeof e->d_name];
    std::snprintf(fd, sizeof fd, "%s/%s", path, e->d_name);
    ssize_t n = ::readlink(fd, link, sizeof link - 1);
    if (n > 0 && size_t(n) == tty.size() && tty.compare(0, tty.size(), link, size_t(n)) == 0) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// Hangs the terminal tty up for what still holds it, as closing a terminal does, once root (its
// session's leader) has ended by itself but is not yet reaped (so that its id, which names the
// session, cannot be taken by a new process meanwhile): every process still in the session or
// with a descriptor open on the terminal gets the hang-up, and a continue should it be stopped.
// Nothing is killed after it: what ignores the hang-up (a compiler server, a game or a browser
// the setup started with nohup) is let go and runs on; the output ends without it (Proc::read).
void hangUp(pid_t root, const std::string& tty) {
  const pid_t self = ::getpid();
  for (const auto& [p, info] : processes()) {
    if (p == self || dead(info.state)) continue;
    if (info.session == root || holds(p, tty)) {
      ::kill(p, SIGHUP);
      ::kill(p, SIGCONT);
    }
  }
}

}  // namespace

struct Proc::Impl {
  Fd out;  // "conout": the pty's master side
  Fd in;   // "conin": a second descriptor of the master, so that each end closes on its own
  pid_t pid = 0;
  std::shared_ptr<Exit> exit;
  // The reader's own: when it first saw the program's end, and whether the output has ended.
  std::optional<std::chrono::steady_clock::time_point> endSeen;
  bool over = false;
};

Proc::Proc() = default;
Proc::Proc(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Proc::Proc(Proc&&) noexcept = default;
Proc& Proc::operator=(Proc&&) noexcept = default;
Proc::~Proc() = default;

int64_t Proc::pid() const { return impl_ ? impl_->pid : 0; }

// After the program has exited and the terminal has been hung up, the output normally ends at
// once. Only a holder of the terminal that ignores the hang-up (a compiler server, a daemon that
// kept the terminal) can keep it open; then what is still buffered is read until the output has
// been quiet for drainQuiet, or for drainLimit in all, and the output ends. wait then closes the
// master, which hangs the terminal up for good; the holder runs on.
constexpr auto drainQuiet = std::chrono::milliseconds(250);
constexpr auto drainLimit = std::chrono::seconds(5);

Result<size_t> Proc::read(void* buf, size_t n) {
  if (!impl_ || !impl_->out) return Error("read conout: file already closed");
  Impl& p = *impl_;
  if (p.over) return size_t(0);
  for (;;) {
    int timeout = -1;
    if (!p.endSeen && p.exit->ended()) p.endSeen = std::chrono::steady_clock::now();
    if (p.endSeen) {
      auto left = *p.endSeen + drainLimit - std::chrono::steady_clock::now();
      if (left <= left.zero()) break;
      timeout = int(std::min(drainQuiet, std::chrono::ceil<std::chrono::milliseconds>(left)).count());
    }
    pollfd fds[2] = {{p.out.get(), POLLIN, 0}, {p.exit->wake.get(), POLLIN, 0}};
    int r = ::poll(fds, p.endSeen ? 1 : 2, timeout);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return sysErr("read conout");
    if (r == 0) break;             // quiet since the program's end
    if (!fds[0].revents) continue;  // the program has ended
    ssize_t got = ::read(p.out.get(), buf, n);
    if (got > 0) return size_t(got);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Linux reports EIO on the master once no descriptor of the terminal is left open: the
    // pty's end of file.
    if (got == 0 || errno == EIO) break;
    return sysErr("read conout");
  }
  p.over = true;
  return size_t(0);
}

Error Proc::write(const void* buf, size_t n) {
  if (!impl_ || !impl_->in) return Error("write conin: file already closed");
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t put = ::write(impl_->in.get(), p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return sysErr("write conin");
    p += put;
    n -= size_t(put);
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
  return e->code;
}

Result<Proc> startInConsole(const std::string& folder, const std::string& name, const std::vector<std::string>& args) {
  auto full = lookPath(name);
  if (!full.ok()) return full.error();

  // Every descriptor is opened close-on-exec at once: a program that another thread starts
  // meanwhile must not inherit the terminal, or the pty would never report its end.
  Fd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master) return sysErr("open pseudo terminal");
  if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) return sysErr("open pseudo terminal");
  char slaveName[128];
  if (::ptsname_r(master.get(), slaveName, sizeof slaveName) != 0) return sysErr("open pseudo terminal");
  Fd slave(::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave) return sysErr(slaveName);

  struct winsize ws {};
  ws.ws_col = cols;
  ws.ws_row = rows;
  if (::ioctl(master.get(), TIOCSWINSZ, &ws) != 0) return sysErr("set terminal size");
  // No LF -> CR LF on output: the bytes arrive as the program wrote them, so a line it ends with
  // CR LF does not turn into CR CR LF (which would empty the line before it is taken).
  struct termios tio {};
  if (::tcgetattr(slave.get(), &tio) != 0) return sysErr("terminal settings");
  tio.c_oflag &= ~tcflag_t(ONLCR);
  if (::tcsetattr(slave.get(), TCSANOW, &tio) != 0) return sysErr("terminal settings");

  // The child reports a failure before exec (changing folder, exec itself) through this pipe;
  // a successful exec closes it empty.
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return sysErr("pipe");
  Fd report(p[0]), reportW(p[1]);
  // The exit waiter wakes a reader in poll through this pipe.
  if (::pipe2(p, O_CLOEXEC) != 0) return sysErr("pipe");
  Fd wake(p[0]), wakeW(p[1]);

  std::vector<std::string> argStore;
  argStore.push_back(*full);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  const char* dir = folder.empty() ? nullptr : folder.c_str();

  pid_t pid = ::fork();
  if (pid < 0) return sysErr("fork");
  if (pid == 0) {
    // The child: only async-signal-safe calls until exec.
    struct Failure {
      char step;
      int err;
    };
    auto fail = [&](char step) {
      Failure f{step, errno};
      ssize_t r = ::write(reportW.get(), &f, sizeof f);
      (void)r;
      ::_exit(127);
    };
    if (::setsid() < 0) fail('s');
    if (::ioctl(slave.get(), TIOCSCTTY, 0) != 0) fail('t');
    for (int fd = 0; fd < 3; fd++)
      if (::dup2(slave.get(), fd) < 0) fail('t');
    if (dir && ::chdir(dir) != 0) fail('d');
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(argv[0], argv.data());
    fail('e');
  }

  slave.reset();
  reportW.reset();
  struct {
    char step;
    int err;
  } f{};
  ssize_t got;
  do got = ::read(report.get(), &f, sizeof f);
  while (got < 0 && errno == EINTR);
  if (got > 0) {
    int st;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    const char* e = std::strerror(f.err);
    switch (f.step) {
      case 'd': return Error(strf("chdir %s: %s", folder.c_str(), e));
      case 'e': return Error(strf("start %s: %s", full->c_str(), e));
      default: return Error(strf("start %s: setting up its terminal: %s", full->c_str(), e));
    }
  }

  auto impl = std::make_unique<Proc::Impl>();
  impl->in = Fd(::fcntl(master.get(), F_DUPFD_CLOEXEC, 0));
  impl->out = std::move(master);
  impl->pid = pid;
  impl->exit = std::make_shared<Exit>();
  impl->exit->wake = std::move(wake);
  impl->exit->wakeW = std::move(wakeW);
  if (!impl->in) {
    Error e = sysErr("open conin");
    ::kill(pid, SIGKILL);
    int st;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    return e;
  }

  // The exit waiter: waits for the end without reaping, hangs the terminal up for what still
  // holds it, then reaps the process and publishes its code (128 + the signal for a killed one,
  // as shells report it, so it is never negative).
  startTask([pid, e = impl->exit, tty = std::string(slaveName)] {
    siginfo_t si{};
    while (::waitid(P_PID, id_t(pid), &si, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    hangUp(pid, tty);
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    int64_t code = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 255;
    {
      std::lock_guard<std::mutex> lock(e->mu);
      e->code = code;
      e->done = true;
      e->cv.notify_all();
    }
    ssize_t w = ::write(e->wakeW.get(), "x", 1);
    (void)w;
  });
  return Proc(std::move(impl));
}

void killTree(int64_t pid64) {
  pid_t root = pid_t(pid64);
  // 0, 1 and negative ids name groups or everything to kill(); this process is never a target.
  if (pid64 <= 1 || pid64 != int64_t(root) || root == ::getpid()) return;
  auto now = std::chrono::steady_clock::now;
  auto nap = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };

  // The tree (see grow). Everything found is stopped first, so that nothing forks or re-parents
  // while the tree is being collected; then all of it is killed at once.
  std::set<pid_t> tree;

  auto stopBy = now() + std::chrono::seconds(2);
  for (;;) {
    auto ps = processes();
    bool grew = grow(tree, ps, root);
    bool allStopped = true;
    for (pid_t p : tree) {
      auto it = ps.find(p);
      if (it == ps.end() || dead(it->second.state)) continue;
      if (it->second.state != 'T' && it->second.state != 't') {
        allStopped = false;
        ::kill(p, SIGSTOP);
      }
    }
    if ((!grew && allStopped) || now() > stopBy) break;
    nap();
  }
  for (pid_t p : tree) ::kill(p, SIGKILL);

  // Returns when none of them runs any more (a zombie has ended; its parent reaps it).
  auto goneBy = now() + std::chrono::seconds(10);
  for (;;) {
    auto ps = processes();
    grow(tree, ps, root);  // a child forked between the last look and the stop
    bool alive = false;
    for (pid_t p : tree) {
      auto it = ps.find(p);
      if (it != ps.end() && !dead(it->second.state)) {
        alive = true;
        ::kill(p, SIGKILL);
      }
    }
    if (!alive || now() > goneBy) return;
    nap();
  }
}

}  // namespace term
