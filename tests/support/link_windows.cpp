// Links to folders on Windows: a symbolic link, which Windows lets a user make only in Developer
// Mode. Under Wine a host's symbolic link is made instead: Wine's own links cannot be opened as
// the folders they lead to, while a host's link is what a player's Proton prefix holds.
#include <windows.h>

#include "base/path.h"
#include "platform/fs.h"
#include "platform/win.h"
#include "support/link.h"
#include "support/proc.h"
#include "support/procs.h"
#include "support/run.h"

namespace {

// The host's path of a Windows path under Wine; "" when Wine cannot say.
std::string hostPath(const std::string& p) {
  using Fn = char*(CDECL*)(LPCWSTR);
  auto get = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!get) return "";
  char* u = get(toWide(p).c_str());
  if (!u) return "";
  std::string out = u;
  HeapFree(GetProcessHeap(), 0, u);
  return out;
}

}  // namespace

std::string linkFolder(const std::string& target, const std::string& link) {
  if (underWine()) {
    std::string t = hostPath(target), up = hostPath(dir(link));
    if (t.empty() || up.empty()) return "Wine did not tell the host's paths";
    Ran r = runProgram({"/bin/ln", "-s", t, up + "/" + base(link)}, {}, 20);
    if (r.status != 0) return "ln -s failed: " + r.err;
    // Wine does not follow a host program it started: the wait for it returns at once, with
    // status 0, while ln may still be running. The link itself tells when it is there.
    if (!eventually([&] { return isDir(link); }, 10)) return "ln -s made no link to the folder";
  } else if (!CreateSymbolicLinkW(toWide(link).c_str(), toWide(target).c_str(),
                                  SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    return "symbolic links need Developer Mode or an administrator here: " + sysText(GetLastError());
  }
  return isDir(link) ? "" : "the link does not lead to a folder";
}
