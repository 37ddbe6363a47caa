// The system's words on Windows: the version and build that ntdll's RtlGetVersion gives (which,
// unlike GetVersionEx, does not depend on the executable's manifest), and Wine's version and host
// through ntdll's wine_get_version and wine_get_host_version, which only Wine's ntdll exports.
#include <windows.h>

#include "base/error.h"
#include "platform/sysinfo.h"

namespace {

using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
using WineVersionFn = const char*(CDECL*)();
using WineHostFn = void(CDECL*)(const char**, const char**);

template <class F>
F ntdll(const char* name) {
  HMODULE h = GetModuleHandleW(L"ntdll.dll");
  return h ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name))) : nullptr;
}

// Text from Wine's own answers: printable ASCII only, and short.
std::string plain(const char* s) {
  std::string out;
  for (size_t i = 0; s && s[i] && i < 100; i++) out += (s[i] >= 0x20 && s[i] < 0x7f) ? s[i] : '?';
  return out;
}

}  // namespace

std::string systemText() {
  std::string text = "Windows";
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (auto get = ntdll<RtlGetVersionFn>("RtlGetVersion"); get && get(&v) == 0) {
    // Windows 11 still calls itself 10.0; its builds begin at 22000. (Wine's prefixes often say 7.)
    DWORD ma = v.dwMajorVersion, mi = v.dwMinorVersion;
    const char* name = ma == 10 ? (v.dwBuildNumber >= 22000 ? "Windows 11" : "Windows 10")
                       : ma == 6 && mi == 3 ? "Windows 8.1"
                       : ma == 6 && mi == 2 ? "Windows 8"
                       : ma == 6 && mi == 1 ? "Windows 7"
                                            : "Windows";
    text = strf("%s (%lu.%lu build %lu)", name, static_cast<unsigned long>(v.dwMajorVersion),
                static_cast<unsigned long>(v.dwMinorVersion), static_cast<unsigned long>(v.dwBuildNumber));
  }
  if (auto wine = ntdll<WineVersionFn>("wine_get_version")) {
    text += ", Wine " + plain(wine());
    if (auto host = ntdll<WineHostFn>("wine_get_host_version")) {
      const char* sys = nullptr;
      const char* rel = nullptr;
      host(&sys, &rel);
      if (sys) text += " on " + plain(sys) + (rel ? " " + plain(rel) : "");
    }
  }
  return text;
}
