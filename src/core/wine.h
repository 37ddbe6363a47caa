// What a Wine prefix itself records: its registry files (system.reg, user.reg) in the text form
// that Wine writes, and its dosdevices links, which map the Windows drive letters to folders.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A string value found in a registry file: the path of its key (relative to the file's root, its
// parts joined by single backslashes, as Wine's escapes are undone) and its text.
struct RegString {
  std::string key;
  std::string text;
  bool operator==(const RegString&) const = default;
};

// Wine's escaped form of one string, from the start of s up to the first unescaped end
// character, decoded as Wine's own reader decodes it: "\\" and "\"" (and a backslash before any
// other character) give that character; \a \b \e \f \n \r \t \v the control characters; "\x" and
// up to four hexadecimal digits one UTF-16 unit (Wine writes as few digits as the next character
// allows); "\" and up to three octal digits one unit; "\x" without a digit the letter x. The
// units come back as UTF-8, a pair of surrogates as one character and a lone one as U+FFFD;
// *used (when given) is the number of characters read, the end character included. nullopt when
// s holds no unescaped end character.
std::optional<std::string> wineUnescape(std::string_view s, char end, size_t* used = nullptr);

// A value wanted from a registry file: the one named value (case ignored; "" for a key's default
// value) of every key that lies directly under parent (a key path such as
// "Software\\GOG.com\\Games", its parts joined by single backslashes; case ignored).
struct WineWanted {
  std::string parent;
  std::string value;
};

// The wanted string values, in the order of the file, at most limit of them, from the text of a
// registry file as Wine writes it: "WINE REGISTRY Version 2" on its first line, then "[key]"
// lines each followed by its values ("name"=..., @=...). REG_SZ and REG_EXPAND_SZ values count,
// the latter as stored; a text ends at its first NUL. A file of any other form, a line that does
// not read, and values of other types hold nothing.
std::vector<RegString> wineRegValues(std::string_view file, const std::vector<WineWanted>& wanted, size_t limit);

// The folder that each drive letter maps to (index 0 for a:), "" for a letter without a mapping.
using WineDrives = std::array<std::string, 26>;

// Where an absolute Windows path lies in a prefix whose drives map as drives say: the drive's
// folder joined with the path's parts ("\" or "/" between them; "." dropped and ".." going up no
// further than the drive's root, as on Windows). A "\\?\" in front is dropped. "" for a path
// that is relative, names a network share or a device, or lies on a drive without a mapping.
std::string mapWinePath(std::string_view windowsPath, const WineDrives& drives);

// The drives of the Wine prefix at prefix, read from its dosdevices links ("c:" to "../drive_c",
// "z:" to "/"): a relative target is taken from the dosdevices folder and cleaned, so that c:
// maps to the prefix's own drive_c as it is written. A letter without a link maps to nothing.
WineDrives wineDrives(const std::string& prefix);
