// The copies of the game that the tests of installers/releases put in its game folder: the file,
// its content, and what the start screen knows of that copy once it is checked.
#pragma once

#include <string>
#include <vector>

#include "app/copycheck.h"

struct ReleaseCopy {
  const char* name;
  std::string file, content;
  CopyCheck copy;  // the check's answer
};

// A known release ("English 1.1", FILE0001.EXE as the manifest writes it) and a copy that is
// none of them, its file copied all in lower case (named so in the warning).
inline std::vector<ReleaseCopy> releaseCopies() {
  CopyCheck known, unknown;
  known.is = CopyCheck::Is::known;
  known.release = "English 1.1";
  unknown.is = CopyCheck::Is::unknown;
  unknown.differs = "file0001.exe";
  return {{"known", "FILE0001.EXE", "MZ", known}, {"unknown", "file0001.exe", "MZ patched", unknown}};
}
