// The state file against a save that is killed part-way: a real process saves over and over and
// is killed again and again; every kill leaves the file whole, and what the kills left beside it
// is gone once the state is loaded. Files that only look alike stay.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "app/app.h"
#include "base/os.h"
#include "base/path.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "support/proc.h"
#include "support/procs.h"
#include "support/run.h"
#include "support/tmp.h"

namespace {

// The files in folder that a save of quillon-recomp.json makes while it writes:
// ".quillon-recomp.json.", a number, ".tmp".
std::vector<std::string> leftovers(const std::string& folder) {
  const std::string head = ".quillon-recomp.json.", end = ".tmp";
  std::vector<std::string> out;
  auto l = listDir(folder);
  if (!l.ok()) return out;
  for (const DirEntry& e : *l) {
    const std::string& n = e.name;
    if (e.dir || n.size() <= head.size() + end.size() || n.rfind(head, 0) != 0 ||
        n.compare(n.size() - end.size(), end.size(), end) != 0)
      continue;
    std::string mid = n.substr(head.size(), n.size() - head.size() - end.size());
    if (mid.find_first_not_of("0123456789") == std::string::npos) out.push_back(n);
  }
  return out;
}

TEST(StateFile, KilledSavesLeaveNothingOnceLoaded) {
  TempDir t;
  ScopedEnv cfg(onWindows ? "APPDATA" : "XDG_CONFIG_HOME", t.path());
  const std::string path = statePath("quillon-recomp");
  const std::string folder = dir(path);
  ASSERT_FALSE(makeDirs(folder));
  // Neighbours that are not this installer's leftovers of this file.
  const std::vector<std::string> keep = {".other.json.123.tmp", ".quillon-recomp.json.tmp", "quillon-recomp.json.123.tmp",
                                         ".quillon-recomp.json.12a.tmp", ".quillon-recomp.json.123.tmp.bak",
                                         ".quillon-recomp.json..tmp"};
  for (const std::string& k : keep) put(join({folder, k}), "mine");
  ASSERT_FALSE(makeDirs(join({folder, ".quillon-recomp.json.77.tmp"})));  // a folder is never removed

  std::mt19937 rng(3);
  const int rounds = underWine() ? 12 : 200;
  size_t left = 0;
  int kills = 0;
  for (; kills < rounds && left < 5; kills++) {
    auto before = readFile(path);
    Started saver({toolPath("saver"), path});
    ASSERT_NE(saver.pid(), 0);
    // Once the file has changed the saver is in its loop; then it is killed at a random moment.
    ASSERT_TRUE(eventually([&] {
      auto now = readFile(path);
      return now.ok() && (!before.ok() || *now != *before);
    }));
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    terminate(saver.pid());
    saver.wait();
    auto now = readFile(path);
    ASSERT_TRUE(now.ok());
    State st;
    ASSERT_TRUE(parseState(*now, st)) << "a killed save left the file half written: " << *now;
    left = leftovers(folder).size();
  }
  if (left == 0) GTEST_SKIP() << "none of " << kills << " kills landed inside a save, so nothing was left to clean";
  std::cout << kills << " kills left " << left << " temporary files\n";

  App a;
  a.manifest.Repo = "brenvik/quillon-recomp";
  loadState(a);
  EXPECT_EQ(a.state.Game, "g");
  EXPECT_EQ(a.state.Root.rfind("r", 0), 0u);
  EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
  for (const std::string& k : keep) EXPECT_TRUE(fileExists(join({folder, k}))) << k;
  EXPECT_TRUE(isDir(join({folder, ".quillon-recomp.json.77.tmp"})));

  // A later save still works beside what was kept.
  a.state.Game = "after";
  a.save();
  App b;
  b.manifest = a.manifest;
  loadState(b);
  EXPECT_EQ(b.state.Game, "after");
}

}  // namespace
