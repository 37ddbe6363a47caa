// The Windows executable as the packager ships it: GUI subsystem, and no MinGW runtime DLL
// beside it (only DLLs that every Windows has).
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "platform/fs.h"

TEST(WindowsExe, StaticAndWindowed) {
  std::string exe = std::string(SOURCE_DIR) + "/build/windows/recomp-installer.exe";
  if (!fileExists(exe)) GTEST_SKIP() << "the Windows build is not there (" << exe << "): run make build";
  FILE* p = popen(("x86_64-w64-mingw32-objdump -p '" + exe + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string dump;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) dump.append(buf, n);
  pclose(p);
  EXPECT_NE(dump.find("Subsystem\t\t00000002\t(Windows GUI)"), std::string::npos);
  const std::set<std::string> system = {"KERNEL32.dll", "USER32.dll", "GDI32.dll", "ADVAPI32.dll", "SHELL32.dll",
                                        "ole32.dll",    "WINHTTP.dll", "WINMM.dll", "dbghelp.dll", "msvcrt.dll",
                                        "OLEAUT32.dll", "api-ms-win-crt-runtime-l1-1-0.dll", "WS2_32.dll",
                                        "bcrypt.dll", "CRYPT32.dll", "VERSION.dll", "COMCTL32.dll", "SHLWAPI.dll"};
  size_t at = 0;
  int dlls = 0;
  while ((at = dump.find("DLL Name: ", at)) != std::string::npos) {
    at += 10;
    std::string name = dump.substr(at, dump.find('\n', at) - at);
    EXPECT_TRUE(system.count(name)) << "imports " << name;
    dlls++;
  }
  EXPECT_GT(dlls, 0);
}
