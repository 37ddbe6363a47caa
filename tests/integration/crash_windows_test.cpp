// The crash guard in an executable stripped as the installer ships (tools/crash-stripped.exe, the
// stripped copy of tools/crash.exe): with no symbol table left, each frame of the logged stack
// still names its module and the offset in it, and that offset, looked up in the symbol table of
// the linked file kept beside it, is the function that was running.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>

#include "base/path.h"
#include "platform/fs.h"
#include "support/run.h"
#include "support/tmp.h"
#include "support/ui.h"

namespace {

// The function of the COFF symbol table of the executable image exe that holds rva; empty when
// the file has no table.
std::string functionAt(const std::string& exe, uint64_t rva) {
  auto rd = readFile(exe);
  if (!rd.ok()) return "";
  const std::string& f = *rd;
  auto at = [&](size_t off, void* out, size_t n) {
    if (off + n > f.size()) return false;
    std::memcpy(out, f.data() + off, n);
    return true;
  };
  IMAGE_DOS_HEADER dos;
  IMAGE_NT_HEADERS64 nt;
  if (!at(0, &dos, sizeof dos) || !at(size_t(dos.e_lfanew), &nt, sizeof nt)) return "";
  size_t table = nt.FileHeader.PointerToSymbolTable, count = nt.FileHeader.NumberOfSymbols;
  size_t sections = size_t(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
  if (!table || !count) return "";
  uint64_t best = 0;
  std::string name;
  for (size_t i = 0; i < count; i++) {
    unsigned char r[18];
    if (!at(table + i * 18, r, 18)) break;
    uint32_t value;
    int16_t section;
    uint16_t type;
    std::memcpy(&value, r + 8, 4);
    std::memcpy(&section, r + 12, 2);
    std::memcpy(&type, r + 14, 2);
    size_t aux = r[17];
    if (type == 0x20 && section >= 1 && section <= nt.FileHeader.NumberOfSections) {
      IMAGE_SECTION_HEADER s;
      if (at(sections + size_t(section - 1) * sizeof s, &s, sizeof s)) {
        uint64_t sym = uint64_t(s.VirtualAddress) + value;
        if (sym <= rva && sym >= best) {
          best = sym;
          uint32_t zeroes, offset;
          std::memcpy(&zeroes, r, 4);
          std::memcpy(&offset, r + 4, 4);
          if (zeroes) {
            name.assign(reinterpret_cast<const char*>(r), strnlen(reinterpret_cast<const char*>(r), 8));
          } else {
            size_t str = table + count * 18 + offset;
            name = str < f.size() ? std::string(f.c_str() + str) : "";
          }
        }
      }
    }
    i += aux;
  }
  return name;
}

}  // namespace

TEST(StrippedCrash, StackNamesModuleAndOffset) {
  const std::string stripped = built("tools/crash-stripped");
  const std::string linked = built("tools/crash");
  ASSERT_TRUE(fileExists(stripped)) << stripped;
  ASSERT_EQ(functionAt(stripped, 0x1000), "") << "the stripped copy still has a symbol table";

  TempDir cfg;
  bool answered = false;
  Ran ran = runProgram({stripped, "null"}, {"APPDATA=" + cfg.path()}, 120, [&](long long pid) {
    answered = answerMessageBox("recomp installer", pid);
    return answered;
  });
  EXPECT_EQ(ran.status, 1) << ran.err;
  EXPECT_TRUE(answered);
  auto log = readFile(cfg / "vostrel/launcher.log");
  ASSERT_TRUE(log.ok()) << log.error().message();

  // Frames in the stripped module: "PATH\crash-stripped.exe(NAME+0xN) [0xA]" where the module
  // exports the function (crashNull does), else "PATH\crash-stripped.exe(+0xN) [0xA]".
  const std::regex frame(R"(^.*\\crash-stripped\.exe\((\w*)\+0x([0-9a-f]+)\) \[0x[0-9a-f]+\]\r?$)");
  std::vector<std::string> resolved;
  bool exported = false;
  for (size_t at = 0; at < log->size();) {
    size_t nl = log->find('\n', at);
    if (nl == std::string::npos) nl = log->size();
    std::string line = log->substr(at, nl - at);
    at = nl + 1;
    std::smatch m;
    if (!std::regex_match(line, m, frame)) continue;
    if (m[1] == "crashNull") exported = true;
    if (m[1].length() != 0) continue;
    uint64_t rva = std::stoull(m[2].str(), nullptr, 16);
    resolved.push_back(functionAt(linked, rva));
  }
  EXPECT_TRUE(exported) << "the exported crashNull is not named:\n" << *log;
  ASSERT_FALSE(resolved.empty()) << "no frame gives a module offset:\n" << *log;
  // crashNull was called from crashMain (its symbol is the mangled C++ name).
  EXPECT_TRUE(std::any_of(resolved.begin(), resolved.end(),
                          [](const std::string& n) { return n.find("crashMain") != std::string::npos; }))
      << "the offsets resolve to: " << testing::PrintToString(resolved) << "\n" << *log;
}
