// The portable half of the process helpers: the host's process table read where there is one.
#include <cstdlib>

#include "base/path.h"
#include "platform/fs.h"
#include "support/procs.h"

int64_t pidFromFile(const std::string& path) {
  auto text = readFile(path);
  if (!text.ok()) return 0;
  return std::atoll(text->c_str());
}

namespace {

// One file of a process in the host's table; "" when it cannot be read (the process has ended,
// or it belongs to another user).
std::string procFile(const std::string& root, const std::string& pid, const char* name) {
  auto t = readFile(join({root, pid, name}));
  return t.ok() ? *t : "";
}

// A command line as the table gives it (arguments ended by NULs), joined by spaces.
std::string spaced(std::string s) {
  for (char& c : s)
    if (c == '\0') c = ' ';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Ended but not yet waited for: such a process holds nothing open.
bool defunct(const std::string& stat) {
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'Z' || stat[close + 2] == 'X');
}

// The running processes of the host's table that keep says to keep.
template <class Keep>
std::vector<HostProcess> scan(const std::string& root, Keep keep) {
  std::vector<HostProcess> out;
  auto entries = listDir(root);
  if (!entries.ok()) return out;
  for (const DirEntry& e : *entries) {
    if (!e.dir || e.name.empty() || e.name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string command = spaced(procFile(root, e.name, "cmdline"));
    if (command.empty() || !keep(e.name, command) || defunct(procFile(root, e.name, "stat"))) continue;
    out.push_back({std::atoll(e.name.c_str()), command});
  }
  return out;
}

}  // namespace

std::vector<HostProcess> hostProcessesWith(const std::string& text) {
  std::string root = hostProcFolder();
  if (root.empty()) return systemProcessesWith(text);
  return scan(root, [&](const std::string&, const std::string& command) { return command.find(text) != std::string::npos; });
}

bool hostProcessRuns(int64_t pid) {
  std::string root = hostProcFolder();
  if (root.empty()) return processAlive(pid);
  std::string stat = procFile(root, std::to_string(pid), "stat");
  return !stat.empty() && !defunct(stat);
}

std::string describe(const std::vector<HostProcess>& ps) {
  std::string s;
  for (const HostProcess& p : ps) s += std::to_string(p.pid) + " " + p.command + "\n";
  return s;
}
