// Shell links exist on Windows only; the desktop entries of other systems are plain files.
#include "platform/shelllink.h"

Result<LinkFolders> linkFolders() { return Error("shell links: there are none on this system"); }

Error writeLink(const std::string& path, const std::string&, const std::string&) {
  return Error(path + ": shell links: there are none on this system");
}
