// The system's fonts on Windows: the standard CJK fonts of the fonts folder, found through its
// known path (never the user's own fonts under %LOCALAPPDATA%), with the user's language first.
#include <windows.h>
#include <shlobj.h>

#include "base/path.h"
#include "platform/fs.h"
#include "platform/sysfonts.h"
#include "platform/win.h"

namespace {

std::string fontsFolder() {
  PWSTR p = nullptr;
  std::string out;
  if (SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &p) == S_OK && p) out = fromWide(p);
  if (p) CoTaskMemFree(p);
  return out;
}

// The language of the user's interface, for the forms of the Han characters.
CjkLang userLang() {
  LANGID id = GetUserDefaultUILanguage();
  switch (PRIMARYLANGID(id)) {
    case LANG_JAPANESE: return CjkLang::japanese;
    case LANG_KOREAN: return CjkLang::korean;
    case LANG_CHINESE:
      switch (SUBLANGID(id)) {
        case SUBLANG_CHINESE_TRADITIONAL:
        case SUBLANG_CHINESE_HONGKONG:
        case SUBLANG_CHINESE_MACAU: return CjkLang::traditionalChinese;
        default: return CjkLang::simplifiedChinese;
      }
    default: return CjkLang::none;
  }
}

}  // namespace

std::vector<FontFile> systemFonts(char32_t c) {
  static const std::string folder = fontsFolder();
  static const CjkLang lang = userLang();
  std::vector<FontFile> out;
  if (folder.empty()) return out;
  for (FontFile f : standardCjkFonts(c, lang)) {
    f.path = join({folder, f.path});
    if (fileExists(f.path)) out.push_back(std::move(f));
  }
  return out;
}
