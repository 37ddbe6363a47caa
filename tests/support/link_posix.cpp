// Links to folders on POSIX systems: symlink.
#include "support/link.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fs.h"

std::string linkFolder(const std::string& target, const std::string& link) {
  if (::symlink(target.c_str(), link.c_str()) != 0) return std::string("symlink: ") + std::strerror(errno);
  return isDir(link) ? "" : "the link does not lead to a folder";
}
