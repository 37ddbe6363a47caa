// Removing a test's folder tree on Windows, through \\?\ paths: the C++ library's remove_all stops
// at paths past MAX_PATH, and the long-path tests make such trees.
#include <windows.h>

#include "platform/win.h"
#include "support/tmp.h"

namespace {

void removeTree(const std::wstring& p) {
  DWORD a = GetFileAttributesW(p.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return;
  if (a & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(p.c_str(), a & ~DWORD(FILE_ATTRIBUTE_READONLY));
  // A link or junction goes by itself, never what it points to.
  if ((a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((p + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = fd.cFileName;
        if (name != L"." && name != L"..") removeTree(p + L"\\" + name);
      } while (FindNextFileW(h, &fd));
      FindClose(h);
    }
  }
  if (a & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryW(p.c_str());
  else DeleteFileW(p.c_str());
}

}  // namespace

void removeAll(const std::string& path) {
  if (!path.empty()) removeTree(longPath(path));
}
