// The system's own font files for the characters that the embedded fonts lack: fontconfig's
// match on Linux, kept to the system's font folders; the standard CJK fonts of the fonts folder on
// Windows. One implementation per system (sysfonts_posix, sysfonts_windows); the Windows list of
// standard fonts is portable (sysfonts.cpp), so that it is tested everywhere.
#pragma once

#include <string>
#include <vector>

// A font in a file: a font file, or one font (by its number from 0) of a collection (.ttc).
struct FontFile {
  std::string path;
  int index = 0;
  bool operator==(const FontFile&) const = default;
};

// The font files of the system's own font folders that have c, best first: on Linux what
// fontconfig finds for c (files outside the system's folders left out: the user's fonts, a
// download's); on Windows the standard CJK fonts of the fonts folder (found through its known
// path) that exist, for a CJK character, and nothing otherwise. Reads the disk (fontconfig loads
// its configuration and caches at the first call): never call it on the UI thread. Any thread.
std::vector<FontFile> systemFonts(char32_t c);

// The language whose forms of the Han characters come first.
enum class CjkLang { none, japanese, korean, simplifiedChinese, traditionalChinese };

// The standard fonts of Windows that may have the CJK character c, as names in the fonts folder,
// best first: the fonts of c's own script (Hangul: Korean, kana: Japanese), then those of the
// language preferred, then Yu Gothic and MS Gothic, Microsoft YaHei and SimSun, Microsoft
// JhengHei and MingLiU, Malgun Gothic and Gulim. Empty for a character of no CJK block.
std::vector<FontFile> standardCjkFonts(char32_t c, CjkLang prefer);
