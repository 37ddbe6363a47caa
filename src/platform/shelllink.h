// Shell links (.lnk files) and the two folders that the installer puts them in, made through the
// shell's own interfaces (IShellLinkW, IPersistFile, the known folders) on Windows. Other systems
// have neither: every call fails there with a text that says so.
#pragma once

#include <string>

#include "base/error.h"

struct LinkFolders {
  std::string desktop;   // the user's desktop
  std::string programs;  // the user's Start menu programs folder
};
// The two folders, each made when it is missing.
[[nodiscard]] Result<LinkFolders> linkFolders();

// Writes (or rewrites) the shell link at path: it starts target with no arguments, in folder.
// COM is set up on the calling thread for the call, so any thread may call it. No error means the
// file exists; an error names path and the system's reason.
[[nodiscard]] Error writeLink(const std::string& path, const std::string& target, const std::string& folder);
