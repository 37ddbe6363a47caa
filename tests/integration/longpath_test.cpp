// The installer's own files in folders whose paths pass 260 characters (MAX_PATH, the old limit of
// Windows file calls): the saved state, the program log, a build log, the unpacking of a downloaded
// archive and the launcher search. Under Wine this is the Windows file layer on such paths.
#include <gtest/gtest.h>

#include "app/app.h"
#include "config.h"
#include "base/os.h"
#include "base/path.h"
#include "core/fetch.h"
#include "core/log.h"
#include "platform/fs.h"
#include "support/codehost.h"
#include "support/later.h"
#include "support/proc.h"
#include "support/tmp.h"
#include "support/zipwrite.h"

namespace {

const std::string gameRepo = "brenvik/quillon-recomp";
const std::string launcherExt = onWindows ? ".cmd" : ".sh";

// base joined with folders of 50 characters until the path is at least n characters long.
std::string deep(const std::string& base, size_t n) {
  std::string p = base;
  for (int i = 0; p.size() < n; i++) p = join({p, strf("%02d-", i) + std::string(47, 'd')});
  return p;
}

}  // namespace

TEST(LongPaths, InstallerFilesPastMaxPath) {
  TempDir tmp;
  CodeHost host;
  HostEnv hostEnv(host);
  OwnTemp temp;
  std::string config = deep(tmp / "config", 300);
  ScopedEnv configEnv(onWindows ? "APPDATA" : "XDG_CONFIG_HOME", config);
  std::string root = deep(tmp / "root", 300);
  std::string game = tmp / "Quillon CD";
  put(join({game, "FILE0001.EXE"}), "MZ");

  App a;
  a.manifest.Title = "Quillon";
  a.manifest.Repo = gameRepo;
  a.manifest.Game.Files = {"FILE0001.EXE|file0001.exe"};
  a.manifest.Setup = {{osName, {toolPath("fakesetup"), "file:Quillon" + launcherExt}}};
  a.manifest.Play = "Quillon*";
  a.state.Root = root;
  a.state.Game = game;
  a.stateFile = statePath(a.manifest.name());
  ASSERT_GT(a.stateFile.size(), 300u) << a.stateFile;

  // Unpacking a downloaded archive: files, a folder of its own and a launcher, each past the limit.
  std::string repo = a.repoDir();
  std::string top = "quillon-recomp-x/";
  host.archive(gameRepo, commit,
               makeZip({zdir(top + "assets/"), zfile(top + "assets/levels/level01.dat", std::string(70000, 'L')),
                        zfile(top + "Quillon (recomp)" + launcherExt, "launcher\n", 0755),
                        zfile(top + "Quillon readme.txt", "read me\n")}));
  FetchOptions fo;
  fo.downloads = join({a.state.Root, "downloads"});
  Error e = fetch(gameRepo, commit, repo, fo);
  ASSERT_FALSE(e) << e.message();
  EXPECT_EQ(slurp(join({repo, "assets", "levels", "level01.dat"})).size(), 70000u);
  EXPECT_TRUE(isDir(join({repo, "assets"})));
  EXPECT_TRUE(temp.leftovers().empty());

  // The launcher search there.
  a.findLaunchers(repo);
  EXPECT_EQ(a.launchers, std::vector<std::string>{join({repo, "Quillon (recomp)" + launcherExt})});

  // The saved state, written over twice (the second time replaces the first).
  a.save();
  a.state.Built = commit;
  a.save();
  State back;
  ASSERT_TRUE(parseState(slurp(a.stateFile), back)) << a.stateFile;
  EXPECT_EQ(back.Root, root);
  EXPECT_EQ(back.Game, game);
  EXPECT_EQ(back.Built, commit);

  // A build there writes its build log under the root and its line in the program log. On
  // Windows cmd could not run in its folder, so the build is refused before downloading; other
  // systems build there, from the archive that the download above kept past the limit.
  ASSERT_TRUE(settleGame(a));  // the start screen's check, which enables the build
  a.build();
  std::string programLog = join({config, "vostrel", "launcher.log"});
  ASSERT_TRUE(eventually([&] { return fileExists(programLog) && slurp(programLog).find("setup exit ") != std::string::npos; }, 60))
      << programLog;
  std::string outcome = onWindows ? "setup exit -1: The build folder's path is too long" : "setup exit 0: ";
  EXPECT_NE(slurp(programLog).find(outcome), std::string::npos) << slurp(programLog);
  { std::lock_guard<std::mutex> lock(a.run.mu); }  // finish has let go of the App
  EXPECT_EQ(dir(a.run.logPath), join({root, "logs"}));
  std::string log = slurp(a.run.logPath);
  EXPECT_EQ(log.rfind("recomp installer: " + gameRepo, 0), 0u) << log;
  EXPECT_NE(log.find("\nbuilding in: " + repo + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find(onWindows ? "\n== exit code -1 after " : "\n== exit code 0 after "), std::string::npos) << log;
  EXPECT_NE(slurp(programLog).find("(its output: " + a.run.logPath + ")"), std::string::npos) << slurp(programLog);
  EXPECT_EQ(host.hits(), 1) << "a refused build downloaded, or the kept archive was not reused";
  if (!onWindows) {
    EXPECT_NE(log.find("\n  reused the archive kept in downloads ("), std::string::npos) << log;
  }
}
