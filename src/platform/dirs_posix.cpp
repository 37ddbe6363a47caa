// The user's folders and the environment on POSIX systems (XDG conventions).
#include "platform/dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "base/path.h"

std::string getEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

bool hasEnv(const std::string& name) { return std::getenv(name.c_str()) != nullptr; }

bool setEnv(const std::string& name, const std::string& value) { return ::setenv(name.c_str(), value.c_str(), 1) == 0; }

bool unsetEnv(const std::string& name) { return ::unsetenv(name.c_str()) == 0; }

std::string homeDir() { return getEnv("HOME"); }

std::string configDir() {
  std::string x = getEnv("XDG_CONFIG_HOME");
  if (!x.empty() && x[0] == '/') return x;
  std::string h = homeDir();
  if (h.empty()) return "";
  return join({h, ".config"});
}

std::string tempDir() {
  std::string t = getEnv("TMPDIR");
  return t.empty() ? "/tmp" : t;
}

std::string selfPath() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  return std::string(buf, size_t(n));
}
