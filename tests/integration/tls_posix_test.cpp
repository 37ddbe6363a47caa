// Certificates are verified: an https server on loopback with a self-signed certificate (made by
// the openssl tool at test time) is refused, whatever it would serve.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/http.h"
#include "support/sock.h"
#include "support/tmp.h"

extern char** environ;

using namespace std::chrono;

namespace {

int spawn(std::vector<std::string> argv, bool wait) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  if (!wait) return pid;
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

TEST(Tls, SelfSignedCertificateRefused) {
  TempDir t;
  std::string key = t / "key.pem", cert = t / "cert.pem";
  if (spawn({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "1",
             "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
            true) != 0)
    GTEST_SKIP() << "the openssl tool is missing or failed: no certificate to test with";
  int port = 0;
  Sock::listenLoopback(&port);  // a free port, released at once for the TLS server
  std::string addr = "127.0.0.1:" + std::to_string(port);
  int pid = spawn({"openssl", "s_server", "-quiet", "-accept", addr, "-cert", cert, "-key", key, "-www"}, false);
  ASSERT_GT(pid, 0);
  Error e;
  for (int i = 0; i < 50; i++) {
    auto r = httpGet("https://" + addr + "/");
    e = r.ok() ? Error() : r.error();
    if (e && e.message().find("connect") == std::string::npos) break;
    if (!e) break;
    std::this_thread::sleep_for(milliseconds(100));
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(e) << "a self-signed certificate was accepted";
  EXPECT_NE(e.message().find("certificate"), std::string::npos) << e.message();
}
