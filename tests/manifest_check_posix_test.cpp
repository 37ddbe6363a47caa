// The manifest's check at build time, run as the build runs it: the program that stops an
// installer's build when its manifest would be refused at start-up, with the same words.
#include <gtest/gtest.h>

#include "base/path.h"
#include "platform/fs.h"
#include "support/run.h"
#include "support/tmp.h"

namespace {

// Each case: the manifest's text (or a file of the repository), whether the check passes it, and
// what its error output must hold. A check that passed everything, or that read the manifest
// other than the installer does, fails here.
TEST(ManifestCheck, RefusesWhatTheInstallerWouldRefuse) {
  TempDir tmp;
  const std::string digest(64, 'a');
  const struct {
    const char* name;
    std::string path;  // a file of the repository, or "" to write text
    std::string text;
    int status;
    std::string err;
  } cases[] = {
      {"the product's manifest", join({SOURCE_DIR, "game", "launcher.json"}), "", 0, ""},
      {"make run's sample", join({SOURCE_DIR, "sample", "launcher.json"}), "", 0, ""},
      {"known releases", "", R"({"game": {"name": "Q", "variants": [{"name": "English 1.1", "sha256": {"FILE0001.EXE": ")" +
                                 digest + R"("}}]}})",
       0, ""},
      {"a digest one digit short", "",
       R"({"game": {"name": "Q", "variants": [{"name": "English 1.1", "sha256": {"FILE0001.EXE": ")" +
           digest.substr(1) + R"("}}]}})",
       1, R"(game.variants[0].sha256["FILE0001.EXE"]: not a SHA-256 digest of 64 hexadecimal digits)"},
      {"no release listed", "", R"({"game": {"name": "Q", "variants": []}})", 1, "game.variants: no release is listed"},
      {"not JSON", join({FIXTURES_DIR, "installers", "broken.json"}), "", 1, "broken.json: "},
      {"no such file", "", "", 1, "missing.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.path;
    if (path.empty()) path = tmp / (c.text.empty() ? "missing.json" : "launcher.json");
    if (!c.text.empty()) {
      ASSERT_FALSE(writeFile(path, c.text));
    }
    Ran r = runProgram({join({BUILD_DIR, "manifest-check"}), path});
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) EXPECT_EQ(r.err, "");
    else EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

}  // namespace
