// Shell links on Windows: the known folders of the desktop and the Start menu's programs, and a
// .lnk written through the shell's own link object (IShellLinkW, saved by its IPersistFile).
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "platform/shelllink.h"
#include "platform/win.h"

namespace {

Result<std::string> knownFolder(REFKNOWNFOLDERID id, const char* what) {
  PWSTR p = nullptr;
  HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &p);
  std::string out;
  if (SUCCEEDED(hr) && p) out = fromWide(p);
  if (p) CoTaskMemFree(p);
  if (FAILED(hr)) return Error(strf("the %s folder: %s", what, hrText(hr).c_str()));
  if (out.empty()) return Error(strf("the %s folder: the system names none", what));
  return out;
}

}  // namespace

Result<LinkFolders> linkFolders() {
  auto desktop = knownFolder(FOLDERID_Desktop, "desktop");
  if (!desktop.ok()) return desktop.error();
  auto programs = knownFolder(FOLDERID_Programs, "Start menu");
  if (!programs.ok()) return programs.error();
  return LinkFolders{*desktop, *programs};
}

Error writeLink(const std::string& path, const std::string& target, const std::string& folder) {
  auto fail = [&](const char* step, HRESULT hr) { return Error(strf("%s %s: %s", step, path.c_str(), hrText(hr).c_str())); };
  ComScope com;
  if (!com.ok()) return fail("COM for", com.result());
  Com<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.putVoid());
  if (FAILED(hr)) return fail("make", hr);
  std::wstring t = toWide(target), f = toWide(folder), p = toWide(path);
  if (FAILED(hr = link->SetPath(t.c_str()))) return fail("target of", hr);
  if (FAILED(hr = link->SetWorkingDirectory(f.c_str()))) return fail("working folder of", hr);
  Com<IPersistFile> file;
  if (FAILED(hr = link->QueryInterface(IID_IPersistFile, file.putVoid()))) return fail("save", hr);
  if (FAILED(hr = file->Save(p.c_str(), TRUE))) return fail("save", hr);
  // A save that reports success but left nothing behind is no shortcut.
  DWORD attrs = GetFileAttributesW(longPath(path).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return winErr("save", path);
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) return Error("save " + path + ": a folder is in the way");
  return {};
}
