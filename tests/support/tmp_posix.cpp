// Removing a test's folder tree on POSIX systems.
#include <filesystem>

#include "support/tmp.h"

void removeAll(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::u8path(path), ec);
}
