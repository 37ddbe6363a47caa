// Live processes by name on Windows: the process snapshot names each process's executable
// without opening it (a process of another user or an elevated one cannot be opened, yet is
// listed), and a wait on the process, where it can be opened, tells whether it has ended while
// something still holds it.
#include <windows.h>
#include <tlhelp32.h>

#include "platform/process.h"
#include "platform/win.h"

bool liveProcessNamed(int64_t pid, std::string_view name) {
  if (pid <= 0 || pid > 0xffffffffLL) return false;
  Handle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap) return false;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  bool named = false;
  for (BOOL more = Process32FirstW(snap.get(), &e); more; more = Process32NextW(snap.get(), &e)) {
    if (e.th32ProcessID != DWORD(pid)) continue;
    std::wstring want = toWide(std::string(name));
    named = CompareStringOrdinal(e.szExeFile, -1, want.c_str(), int(want.size()), TRUE) == CSTR_EQUAL;
    break;
  }
  if (!named) return false;
  Handle h(OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid)));
  // Listed but not to be opened: another user's process, which still runs.
  if (!h) return true;
  return WaitForSingleObject(h.get(), 0) == WAIT_TIMEOUT;
}
