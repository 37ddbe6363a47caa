// The shell's folder dialog on Windows: IFileOpenDialog in its folder-picking mode, on the
// calling thread's own COM apartment.
#include <windows.h>
#include <shobjidl.h>

#include "platform/folderdialog.h"
#include "platform/win.h"

Result<std::string> showFolderDialog(const std::string& title, void* owner) {
  auto fail = [](const char* step, HRESULT hr) { return Error(strf("folder dialog: %s: %s", step, hrText(hr).c_str())); };
  ComScope com;
  if (!com.ok()) return fail("COM", com.result());
  Com<IFileOpenDialog> d;
  HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog, d.putVoid());
  if (FAILED(hr)) return fail("make", hr);
  FILEOPENDIALOGOPTIONS opts = 0;
  if (FAILED(hr = d->GetOptions(&opts))) return fail("options", hr);
  // Folders of the file system only (no libraries or other virtual places), and the process's
  // current folder left alone.
  opts |= FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
  if (FAILED(hr = d->SetOptions(opts))) return fail("options", hr);
  std::wstring t = toWide(title);
  if (FAILED(hr = d->SetTitle(t.c_str()))) return fail("title", hr);
  // The owner lives on another thread: the system disables it while the dialog is open and ties
  // the two threads' input together, so that the dialog stays in front of it.
  HWND parent = static_cast<HWND>(owner);
  if (parent && !IsWindow(parent)) parent = nullptr;
  hr = d->Show(parent);
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::string();
  if (FAILED(hr)) return fail("show", hr);
  Com<IShellItem> item;
  if (FAILED(hr = d->GetResult(item.put()))) return fail("answer", hr);
  PWSTR path = nullptr;
  hr = item->GetDisplayName(SIGDN_FILESYSPATH, &path);
  std::string out;
  if (SUCCEEDED(hr) && path) out = fromWide(path);
  if (path) CoTaskMemFree(path);
  if (FAILED(hr)) return fail("answer", hr);
  return out;
}
