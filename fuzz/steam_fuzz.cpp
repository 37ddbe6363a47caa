// Steam's library list on any bytes. vdfPath finds each "path" value in order: never empty,
// never holding a double quote, each one a piece of the text. steamLibraries reads the bytes as
// the libraryfolders.vdf of a Steam folder in a home folder of its own and lists that folder,
// then one library per value, each no longer than its value. Set TMPDIR to a memory file system
// (/dev/shm) for speed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/path.h"
#include "core/detect.h"
#include "platform/dirs.h"
#include "platform/fs.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// A home folder of this process's own holding ~/.steam/steam/steamapps; HOME points to it.
const std::string& steamRoot() {
  static const std::string root = [] {
    auto home = makeTempDir(tempDir(), "steam-fuzz-*");
    check(home.ok());
    check(setEnv("HOME", *home));
    std::string r = join({*home, ".steam", "steam"});
    check(!makeDirs(join({r, "steamapps"})));
    return r;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> paths = vdfPath(in);
  size_t from = 0;
  for (const std::string& p : paths) {
    check(!p.empty());
    check(p.find('"') == std::string::npos);
    size_t at = in.find("\"" + p + "\"", from);
    check(at != std::string_view::npos);
    from = at + p.size() + 2;
  }

  // Through a real file for every input with a value, and for one in eight of the others
  // (picked by their bytes, so a run is repeatable), as files cost milliseconds.
  unsigned pick = 0;
  for (char c : in) pick = pick * 31 + static_cast<unsigned char>(c);
  if (paths.empty() && pick % 8 != 0) return 0;
  const std::string& root = steamRoot();
  check(!writeFile(join({root, "steamapps", "libraryfolders.vdf"}), std::string(in)));
  std::vector<std::string> libs = steamLibraries();
  check(libs.size() == paths.size() + 1);
  check(libs[0] == root);
  for (size_t i = 0; i < paths.size(); i++) {
    check(!libs[i + 1].empty());
    check(libs[i + 1].size() <= paths[i].size());
  }
  return 0;
}
