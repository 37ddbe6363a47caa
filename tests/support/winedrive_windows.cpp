// Wine's mount manager defines and removes drives with its own control code on
// \\.\MountPointManager (what winecfg uses): a letter, a DRIVE_* type and the host path of the
// drive's root. The record below is that control code's input as Wine declares it.
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "platform/win.h"
#include "support/winedrive.h"

namespace {

struct UnixDrive {
  ULONG size;
  ULONG type;
  ULONG fsType;
  DWORD serial;
  ULONGLONG unixDev;
  WCHAR letter;
  USHORT mountPointOffset;  // a host path (bytes, NUL-terminated) after the record; 0 for none
  USHORT deviceOffset;
  USHORT labelOffset;
};

const DWORD defineUnixDrive = CTL_CODE(ULONG('m'), 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

// The host path of a Windows path, through Wine's own export.
std::string hostPath(const std::string& p) {
  using Fn = char*(CDECL*)(const wchar_t*);
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!fn) return "";
  char* u = fn(toWide(p).c_str());
  if (!u) return "";
  std::string out = u;
  HeapFree(GetProcessHeap(), 0, u);
  return out;
}

// Defines (folder non-empty) or removes the drive; "" on success.
std::string define(char letter, unsigned type, const std::string& host) {
  std::vector<char> buf(sizeof(UnixDrive) + host.size() + 1, 0);
  auto* d = reinterpret_cast<UnixDrive*>(buf.data());
  d->size = ULONG(buf.size());
  d->type = type;
  d->letter = WCHAR(letter);
  if (!host.empty()) {
    d->mountPointOffset = USHORT(sizeof(UnixDrive));
    std::memcpy(buf.data() + sizeof(UnixDrive), host.c_str(), host.size() + 1);
  }
  HANDLE h = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "the mount manager cannot be opened (" + std::to_string(GetLastError()) + ")";
  DWORD got = 0;
  BOOL ok = DeviceIoControl(h, defineUnixDrive, buf.data(), DWORD(buf.size()), nullptr, 0, &got, nullptr);
  DWORD err = GetLastError();
  CloseHandle(h);
  return ok ? "" : "the mount manager refused the drive (" + std::to_string(err) + ")";
}

}  // namespace

WineDrive::WineDrive(char letter, unsigned type, const std::string& folder) : letter_(letter) {
  std::string host = hostPath(folder);
  if (host.empty()) {
    err_ = "no host path for " + folder;
    return;
  }
  err_ = define(letter, type, host);
  made_ = err_.empty();
}

WineDrive::~WineDrive() {
  if (made_) (void)define(letter_, DRIVE_NO_ROOT_DIR, "");
}
