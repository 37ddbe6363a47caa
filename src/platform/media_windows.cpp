// Removable media on Windows: the drives that GetLogicalDrives lists, from C: on, whose type is
// CD-ROM or removable. An empty drive is probed with the critical-error box turned off for the
// probing thread, so that no "insert a disk" box appears.
#include <windows.h>

#include "platform/media.h"

void setMediaBase(const std::string&) {}

void quietMissingMedia() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

QuietDrives::QuietDrives() {
  DWORD prev = 0;
  if (SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &prev)) old_ = prev;
  else old_ = ~0u;
}

QuietDrives::~QuietDrives() {
  if (old_ != ~0u) SetThreadErrorMode(old_, nullptr);
}

std::vector<Medium> media() {
  QuietDrives quiet;
  std::vector<Medium> out;
  DWORD mask = GetLogicalDrives();
  for (int i = 2; i < 26; i++) {  // A: and B: are never probed
    if (!(mask & (1u << i))) continue;
    wchar_t root[] = {wchar_t(L'A' + i), L':', L'\\', 0};
    UINT type = GetDriveTypeW(root);
    if (type != DRIVE_CDROM && type != DRIVE_REMOVABLE) continue;
    char letter = char('A' + i);
    out.push_back(Medium{std::string(1, letter) + ":\\", std::string(1, letter) + ":"});
  }
  return out;
}
