// The portable half of the process helpers.
#include <cstdlib>

#include "platform/fs.h"
#include "support/procs.h"

int64_t pidFromFile(const std::string& path) {
  auto text = readFile(path);
  if (!text.ok()) return 0;
  return std::atoll(text->c_str());
}
