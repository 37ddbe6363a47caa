// Running programs from tests on POSIX systems: fork, exec, poll on two pipes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "base/path.h"
#include "support/run.h"

extern char** environ;

std::string built(const std::string& rel) { return join({BUILD_DIR, rel}); }

Ran runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeoutSeconds,
               const std::function<bool(long long)>& during) {
  Ran r;
  // execp reports a failed exec (its errno); it closes unwritten once the program runs.
  int outp[2], errp[2], execp[2];
  if (pipe2(outp, O_CLOEXEC) != 0 || pipe2(errp, O_CLOEXEC) != 0 || pipe2(execp, O_CLOEXEC) != 0) {
    r.err = std::string("(the test could not make its pipes: ") + std::strerror(errno) + ")";
    return r;
  }
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    r.err = std::string("(the test could not fork: ") + std::strerror(errno) + ")";
    for (int fd : {outp[0], outp[1], errp[0], errp[1], execp[0], execp[1]}) close(fd);
    return r;
  }
  if (pid == 0) {
    // The program lives no longer than the test that runs it, however long that takes: when the
    // thread that started it ends (the test process ended or was killed), so does the program.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // it ended before the line above
    // No input, and no descriptor but the three: files open in other threads of the test at the
    // fork (a tool that one is copying, to start next, opened without close-on-exec by
    // std::filesystem::copy_file) would stay open in this program for as long as it runs, and
    // that tool would then not start (ETXTBSY).
    int nul = open("/dev/null", O_RDONLY);
    if (nul < 0) _exit(127);
    dup2(nul, 0);
    dup2(outp[1], 1);
    dup2(errp[1], 2);
    dup2(execp[1], 3);
    fcntl(3, F_SETFD, FD_CLOEXEC);
    if (close_range(4, ~0U, 0) != 0)
      for (int fd = 4; fd < 4096; fd++) close(fd);
    for (const std::string& e : env) {
      size_t eq = e.find('=');
      std::string name = e.substr(0, eq), value = e.substr(eq + 1);
      if (value.empty()) unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    int e = errno;
    (void)!write(3, &e, sizeof e);
    _exit(127);
  }
  close(outp[1]);
  close(errp[1]);
  close(execp[1]);
  // Until the exec the child is a copy of the test: its id is told only once the program runs.
  int execErr = 0;
  ssize_t got;
  do got = read(execp[0], &execErr, sizeof execErr);
  while (got < 0 && errno == EINTR);
  close(execp[0]);
  if (got == ssize_t(sizeof execErr)) {
    r.err = "(the test could not start " + argv[0] + ": " + std::strerror(execErr) + ")";
    close(outp[0]);
    close(errp[0]);
    waitpid(pid, nullptr, 0);
    return r;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  // Told at once: a program that ends within the first wait still gave its id.
  bool done = during && during((long long)pid);
  pollfd fds[2] = {{outp[0], POLLIN, 0}, {errp[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    int n = poll(fds, 2, 100);
    if (n > 0) {
      for (int i = 0; i < 2; i++) {
        if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
          char buf[4096];
          ssize_t got = read(fds[i].fd, buf, sizeof buf);
          if (got > 0) (i == 0 ? r.out : r.err).append(buf, size_t(got));
          else {
            close(fds[i].fd);
            fds[i].fd = -1;
            open--;
          }
        }
      }
    }
    if (during && !done) done = during((long long)pid);
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int st = 0;
  waitpid(pid, &st, 0);
  if (WIFEXITED(st) && std::chrono::steady_clock::now() <= deadline) r.status = WEXITSTATUS(st);
  return r;
}
