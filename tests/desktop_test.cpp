// Desktop shortcuts: slug, the exact bytes of a desktop entry with its escaping, and the name of
// the game's Start menu folder of the Windows form.
#include <gtest/gtest.h>

#include "app/desktop.h"

namespace {

TEST(Slug, Examples) {
  const std::pair<const char*, const char*> cases[] = {
      {"Quillon (recomp)", "quillon-recomp"},
      {"Game 2: The Return!", "game-2-the-return"},
      {" .,;:!? ", ""},
      {"", ""},
      {"--a--b--", "a-b"},
      {"Caf\xC3\xA9 Ol\xC3\xA9", "caf-ol"},  // characters outside ASCII are gaps, after lower-casing
      {"\xC3\x80" "BC", "bc"},
      {"QUILLON", "quillon"},
      {"x\xFFy", "x-y"},
  };
  for (auto& [in, want] : cases) EXPECT_EQ(slug(in), want) << in;
}

TEST(DesktopEntry, SixLinesExactly) {
  EXPECT_EQ(desktopEntry("Quillon (recomp)", "/home/u/recomp/quillon-recomp/Quillon (recomp).sh",
                         "/home/u/recomp/quillon-recomp"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Quillon (recomp)\n"
            "Exec=\"/home/u/recomp/quillon-recomp/Quillon (recomp).sh\"\n"
            "Path=/home/u/recomp/quillon-recomp\n"
            "Terminal=false\n");
}

// Quote, backslash, dollar and backtick are escaped inside the quoted argument and the result
// escaped again as a string value, so the desktop runs exactly this path; "%" would start a
// field code.
TEST(DesktopEntry, ValuesAreTakenLiterally) {
  const struct {
    const char *path, *exec, *folderValue;
  } cases[] = {
      {"/g/a\"b.sh", "Exec=\"/g/a\\\\\"b.sh\"", "Path=/g"},
      {"/g/a\\b.sh", "Exec=\"/g/a\\\\\\\\b.sh\"", "Path=/g"},
      {"/g/$HOME.sh", "Exec=\"/g/\\\\$HOME.sh\"", "Path=/g"},
      {"/g/`id`.sh", "Exec=\"/g/\\\\`id\\\\`.sh\"", "Path=/g"},
      {"/g/100%.sh", "Exec=\"/g/100%%.sh\"", "Path=/g"},
      {"/g/a\nb.sh", "Exec=\"/g/a\\nb.sh\"", "Path=/g"},
  };
  for (auto& c : cases) {
    std::string e = desktopEntry("N", c.path, "/g");
    EXPECT_NE(e.find(std::string("\n") + c.exec + "\n"), std::string::npos) << e;
  }
  std::string e = desktopEntry(" a\\b\tc", "/x/y.sh", " /w\\x\ny");
  EXPECT_NE(e.find("\nName=\\sa\\\\b\\tc\n"), std::string::npos) << e;
  EXPECT_NE(e.find("\nPath=\\s/w\\\\x\\ny\n"), std::string::npos) << e;
}

// The game's title as a Windows folder name: what no file name may hold is left out, so that
// a title with a colon or a slash still makes one folder (not a stream or a sub-folder), and a
// name Windows would trim is trimmed here already.
TEST(MenuFolderName, TitleAsAFolderName) {
  const std::pair<const char*, const char*> cases[] = {
      {"Quillon", "Quillon"},
      {"Quillon: Redux", "Quillon Redux"},
      {"AC/DC <Live>", "ACDC Live"},
      {"What? \"Now\" | *", "What Now"},
      {"  Spaced   out\tgame  ", "Spaced out game"},
      {"Dots...", "Dots"},
      {"Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},  // kept whole
      {"a\x01" "b\x1f" "c", "abc"},
      {":/\\", "quillon-recomp"},  // nothing left: the fallback
      {"", "quillon-recomp"},
  };
  for (auto& [in, want] : cases) EXPECT_EQ(menuFolderName(in, "quillon-recomp"), want) << in;
}

}  // namespace
