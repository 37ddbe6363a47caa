// The portable half of the process helpers.
#include <cstdlib>

#include "platform/fs.h"
#include "support/procs.h"

int64_t pidFromFile(const std::string& path) {
  auto text = readFile(path);
  if (!text.ok()) return 0;
  return std::atoll(text->c_str());
}

bool metWineKillGap(std::initializer_list<int64_t> pids) {
  if (!underWine()) return false;
  bool alive = false;
  for (int64_t p : pids)
    if (p > 0 && processAlive(p)) alive = true;
  if (!alive) return false;
  for (int64_t p : pids)
    if (p > 0) terminate(p);
  return true;
}
