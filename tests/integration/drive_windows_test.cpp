// A drive root as the game folder, on a real drive whose current folder is a sub-folder: the
// system's folder dialog's answer, a saved state and a registry value that name the bare drive all lead to
// its root, which detection lists, the setup command gets for {game} and the state keeps.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "app/app.h"
#include "config.h"
#include "base/path.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "platform/win.h"
#include "support/codehost.h"
#include "support/later.h"
#include "support/proc.h"
#include "support/shelldialog.h"
#include "support/tmp.h"
#include "support/zipwrite.h"

namespace {

const std::string gameRepo = "brenvik/quillon-recomp";
const std::wstring regKey = L"Software\\RecompDriveTest";

// A drive letter of the test's own. On Windows a free letter mapped with DefineDosDeviceW onto a
// temporary folder; Wine's file calls do not follow such a mapping, so there it is the drive that
// scripts/wine-run maps for the tests (RECOMP_SPARE_DRIVE). Empty, with the reason in why, when
// there is neither.
class SpareDrive {
 public:
  SpareDrive() {
    DWORD used = GetLogicalDrives();
    for (char c = 'Z'; c > 'D' && letter.empty(); c--) {
      if (used & (1u << (c - 'A'))) continue;
      std::wstring name = {wchar_t(c), L':'};
      std::wstring target = toWide(mapped_.path());
      if (!DefineDosDeviceW(0, name.c_str(), target.c_str())) break;
      // Written through the letter, seen in the folder: the mapping really works.
      std::wstring probe = name + L"\\probe";
      Handle h(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
      if (h && fileExists(mapped_ / "probe")) {
        h.reset();
        DeleteFileW(probe.c_str());
        letter = fromWide(name);
        defined_ = name;
        break;
      }
      DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, name.c_str(), target.c_str());
      break;
    }
    if (letter.empty()) {
      std::string spare = getEnv("RECOMP_SPARE_DRIVE");
      if (spare.size() == 2 && GetDriveTypeW(toWide(spare + "\\").c_str()) != DRIVE_NO_ROOT_DIR) letter = spare;
    }
    if (letter.empty())
      why = "no drive of its own: DefineDosDeviceW's mapping is not followed by this system's file calls "
            "(Wine) and RECOMP_SPARE_DRIVE names no drive (scripts/wine-run maps Q: in the Wine prefix)";
  }
  ~SpareDrive() {
    if (!defined_.empty())
      DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, defined_.c_str(),
                       toWide(mapped_.path()).c_str());
  }
  SpareDrive(const SpareDrive&) = delete;
  SpareDrive& operator=(const SpareDrive&) = delete;

  std::string letter;  // "Q:"
  std::string why;

 private:
  TempDir mapped_;
  std::wstring defined_;
};

// Makes a folder the drive's current one for one scope, in one of the two ways Windows keeps it:
// the process's current folder when that is on the drive, else the environment's "=Q:" entry
// (which cmd sets).
class CurrentOnDrive {
 public:
  CurrentOnDrive(const std::string& folder, bool processFolder) {
    if (processFolder) {
      wchar_t old[MAX_PATH * 2];
      DWORD n = GetCurrentDirectoryW(MAX_PATH * 2, old);
      old_ = std::wstring(old, n);
      SetCurrentDirectoryW(toWide(folder).c_str());
    } else {
      var_ = L"=" + toWide(folder.substr(0, 2));
      SetEnvironmentVariableW(var_.c_str(), toWide(folder).c_str());
    }
  }
  ~CurrentOnDrive() {
    if (!old_.empty()) SetCurrentDirectoryW(old_.c_str());
    if (!var_.empty()) SetEnvironmentVariableW(var_.c_str(), nullptr);
  }
  CurrentOnDrive(const CurrentOnDrive&) = delete;
  CurrentOnDrive& operator=(const CurrentOnDrive&) = delete;

 private:
  std::wstring old_, var_;
};

// What the system makes of a path: GetFullPathNameW.
std::string fullPath(const std::string& p) {
  wchar_t buf[MAX_PATH * 2];
  DWORD n = GetFullPathNameW(toWide(p).c_str(), MAX_PATH * 2, buf, nullptr);
  return fromWide(std::wstring(buf, n));
}

class DriveRoot : public testing::Test {
 protected:
  DriveRoot()
      : env_(host),
        config_("APPDATA", tmp / "config") {}

  void SetUp() override {
    if (!drive.why.empty()) GTEST_SKIP() << drive.why;
    if (!haveDisplay()) GTEST_SKIP() << "no display for the folder dialog (DISPLAY unset under Wine): run under xvfb-run";
    root = drive.letter + "\\";
    // The game's files at the drive's root; nothing of it in the sub-folder that is the drive's
    // current folder.
    put(root + "FILE0001.EXE", "MZ");
    put(root + "DATA1.CAB", "cab");
    ASSERT_FALSE(makeDirs(root + "sub", 0755));
    std::string top = "quillon-recomp-" + std::string(commit) + "/";
    host.archive(gameRepo, commit, makeZip({zfile(top + "README.md", "# quillon\n")}));
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, regKey.c_str());
    if (root.empty()) return;
    for (const char* f : {"FILE0001.EXE", "DATA1.CAB"}) (void)removeFile(root + f);
    removeAll(root + "sub");
  }

  // A fresh App for a row, with the game's files given; the setup prints the folder it was given.
  App& fresh(const std::vector<std::string>& files) {
    App& a = shared();
    a.manifest = Manifest{};
    a.manifest.Title = "Quillon";
    a.manifest.Repo = gameRepo;
    a.manifest.Game.Name = "Quillon (CD)";
    a.manifest.Game.Files = files;
    a.manifest.Setup = {{"windows", {toolPath("fakesetup"), "file:Quillon (recomp).cmd", "args", "-GameDir", "{game}"}}};
    a.manifest.Play = "Quillon*";
    a.state = State{};
    a.found.clear();
    a.msg.clear();
    a.stateFile.clear();
    return a;
  }

  std::string noteLog() {
    auto t = readFile(tmp / "config/vostrel/launcher.log");
    return t.ok() ? *t : "";
  }

  SpareDrive drive;
  std::string root;  // "Q:\"
  TempDir tmp;
  CodeHost host;

 private:
  HostEnv env_;
  ScopedEnv config_;
};

}  // namespace

TEST_F(DriveRoot, BareDriveMeansItsRoot) {
  const std::string bare = drive.letter;
  const std::string lower = std::string(1, char(bare[0] - 'A' + 'a')) + ":";
  struct Row {
    std::string source;
    std::string want;  // the game folder that every later step sees
    std::function<void(App&)> settle;
  };
  const Row rows[] = {
      {"the folder dialog", root,
       [&](App& a) {
         // The root typed into the system's dialog, which gives it back as "Q:\".
         a.chooseGame();
         ASSERT_NE(answerFolderDialog("The folder Quillon (CD) is installed in", root, GetCurrentProcessId()), 0u);
         ASSERT_TRUE(runQueued(a));  // the dialog's answer
         ASSERT_TRUE(runQueued(a));  // the check of the folder, made beside the window
         EXPECT_EQ(a.found, "Chosen by you");
         EXPECT_EQ(a.msg, "");
       }},
      {"a saved state", root,
       [&](App& a) {
         State saved{tmp / "root", bare, ""};
         put(tmp / "config/vostrel/quillon-recomp.json", encodeState(saved));
         loadState(a);
       }},
      {"a saved state in lower case", lower + "\\",
       [&](App& a) {
         State saved{tmp / "root", lower, ""};
         put(tmp / "config/vostrel/quillon-recomp.json", encodeState(saved));
         loadState(a);
       }},
      {"a registry value", root,
       [&](App& a) {
         std::wstring v = toWide(root);
         HKEY k = nullptr;
         LONG made = RegCreateKeyExW(HKEY_CURRENT_USER, regKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr);
         ASSERT_EQ(made, ERROR_SUCCESS);
         RegSetValueExW(k, L"Game", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * 2));
         RegCloseKey(k);
         a.manifest.Game.Registry = {"HKCU\\Software\\RecompDriveTest\\Game"};
         auto [dir, how] = a.manifest.findGame();
         a.state.Game = dir;
         EXPECT_EQ(how, "Found on this computer");
       }},
  };
  // The game's files: one by name, as in the installer's own manifest (looked up through a join,
  // which already took a bare drive for its root), and one by pattern too (listed from the folder).
  const std::vector<std::string> fileSets[] = {{"FILE0001.EXE|file0001.exe"}, {"FILE0001.EXE|file0001.exe", "*.CAB"}};
  int builds = 0;
  for (const auto& files : fileSets) {
    for (bool processFolder : {true, false}) {
      std::string way = processFolder ? "the process's current folder" : "the =" + bare + " variable";
      for (const Row& r : rows) {
        SCOPED_TRACE(r.source + ", the drive's current folder through " + way + ", " + std::to_string(files.size()) +
                     " file entries");
        CurrentOnDrive cur(root + "sub", processFolder);
        // The fault's ground: the bare drive names the sub-folder, not the root.
        ASSERT_EQ(fullPath(bare + "."), root + "sub");

        App& a = fresh(files);
        a.stateFile = tmp / "config/vostrel/quillon-recomp.json";
        a.state.Root = tmp / "root";
        r.settle(a);
        if (HasFatalFailure()) return;
        EXPECT_EQ(a.state.Game, r.want);
        if (!a.manifest.isGame(a.state.Game)) {
          ADD_FAILURE() << "detection does not find the game in " << a.state.Game;
          continue;
        }

        // {game} and the saved state, once the start screen's check has enabled the build.
        ASSERT_TRUE(settleGame(a));
        a.build();
        builds++;
        ASSERT_TRUE(eventually([&] {
          std::string log = noteLog();
          int n = 0;
          for (size_t at = log.find("setup exit"); at != std::string::npos; at = log.find("setup exit", at + 1)) n++;
          return n >= builds;
        }, 60)) << noteLog();
        { std::lock_guard<std::mutex> lock(a.run.mu); }  // finish has let go of the App
        a.tick(Input{});
        std::string lines;
        {
          std::lock_guard<std::mutex> lock(a.run.mu);
          for (const std::string& l : a.run.lines) lines += l + "\n";
          EXPECT_EQ(a.run.screen, Screen::done) << lines;
        }
        EXPECT_NE(lines.find("\n[" + r.want + "]\n"), std::string::npos) << lines;
        State saved;
        ASSERT_TRUE(parseState(slurp(a.stateFile), saved));
        EXPECT_EQ(saved.Game, r.want);
        EXPECT_NE(slurp(a.run.logPath).find("\ngame: " + r.want + "\n"), std::string::npos);
      }
    }
  }
}
