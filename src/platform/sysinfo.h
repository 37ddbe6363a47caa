// What system the installer runs on, in words for a build log: the system's name, version and
// build; under Wine (or Proton, which is Wine) Wine's version and the host it runs on; on Linux
// the distribution's PRETTY_NAME and the kernel's release. One file per system.
#pragma once

#include <string>
#include <string_view>

// "Windows 10.0 build 19045, Wine 8.0 on Linux 6.1.0-18-amd64" or "Debian GNU/Linux 12
// (bookworm), Linux 6.1.0-18-amd64"; what the system does not tell is left out, and "unknown"
// stands for a system that tells nothing. Reads system files: never on the UI thread.
std::string systemText();

// The value of key in an os-release file's text (lines KEY=value; the value may be quoted with
// double quotes, in which \" \\ \$ \` stand for the character, or single quotes; # begins a
// comment line). "" when the key is missing or its value is not well formed. Control characters
// in a value become "?", and a value is cut to 200 bytes.
std::string osReleaseValue(std::string_view text, std::string_view key);
