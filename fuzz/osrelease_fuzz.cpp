// Fuzz target for reading an os-release file (osReleaseValue): any bytes as the file.
//
// Besides not crashing: a value is at most 200 bytes and holds no control character; and any
// text, written into a file as a double-quoted value with the characters that need it escaped,
// reads back as itself (cut to 200 bytes, control characters as "?").
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/sysinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string v = osReleaseValue(in, "PRETTY_NAME");
  if (v.size() > 200) std::abort();
  for (char c : v)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) std::abort();

  // The input as a value: escaped, quoted, on a line of its own among others.
  std::string text(in.substr(0, 300)), quoted;
  bool plain = text.find_first_of("\n\r") == std::string::npos;
  for (char c : text) {
    if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  if (plain) {
    std::string file = "NAME=x\nPRETTY_NAME=\"" + quoted + "\"\nID=y\n";
    std::string want;
    for (char c : text.substr(0, 200)) want += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    if (osReleaseValue(file, "PRETTY_NAME") != want) std::abort();
  }
  return 0;
}
