// Desktop shortcuts: slug, the exact bytes of a desktop entry with its escaping, and the
// PowerShell command of the Windows form.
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

TEST(ShortcutCommand, ScriptAndTargets) {
  term::Cmd c = shortcutCommand({"C:\\R\\quillon-recomp\\Quillon (recomp).cmd", "C:\\R\\quillon-recomp\\Quillon HD.bat"});
  EXPECT_EQ(c.name, "powershell");
  ASSERT_EQ(c.args.size(), 3u);
  EXPECT_EQ(c.args[0], "-NoProfile");
  EXPECT_EQ(c.args[1], "-Command");
  // Stop on the first error, then the shortcut script itself.
  const std::string script =
      "$d = [Environment]::GetFolderPath('Desktop'); foreach ($t in $env:TARGETS -split '[|]') { $s = (New-Object "
      "-ComObject WScript.Shell).CreateShortcut((Join-Path $d ([IO.Path]::GetFileNameWithoutExtension($t) + "
      "'.lnk'))); $s.TargetPath = $t; $s.WorkingDirectory = Split-Path $t; $s.Save() }";
  EXPECT_EQ(script.size(), 287u);
  EXPECT_EQ(c.args[2], "$ErrorActionPreference = 'Stop'; " + script);
  EXPECT_EQ(c.env, std::vector<std::string>{
                       "TARGETS=C:\\R\\quillon-recomp\\Quillon (recomp).cmd|C:\\R\\quillon-recomp\\Quillon HD.bat"});
  EXPECT_TRUE(c.hidden);
}

}  // namespace
