// The search of the launchers' records (findInstalled) that start-up runs beside the window when
// no game is known: in a home that holds none of the launchers, and in one that holds five Wine
// prefixes of 200 programs each (a folder and a sub-folder per program, an Uninstall key per
// program in a system.reg of Wine's size and form, ~1.7 MB) without the game, so that the whole
// search runs. Reported: CPU time, folders tested, record files and bytes read, against one file
// status call as the reference.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "base/path.h"
#include "core/installed.h"
#include "core/manifest.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "support/proc.h"
#include "support/tmp.h"

namespace {

Manifest quillon() {
  Manifest m;
  m.Game.Name = "Quillon (CD)";
  m.Game.Files = {"FILE0001.EXE|file0001.exe"};
  return m;
}

// A home of its own for one benchmark: HOME points into it, the XDG folders at their defaults.
class BenchHome {
 public:
  BenchHome() : path(dir_.path()), home_("HOME", path), config_("XDG_CONFIG_HOME", std::nullopt),
                data_("XDG_DATA_HOME", std::nullopt) {}

  // A Wine prefix at rel with programs in Program Files (x86) and their Uninstall keys.
  void prefix(const std::string& rel, int programs) {
    std::string p = join({path, rel});
    (void)makeDirs(join({p, "dosdevices"}));
    (void)::symlink("../drive_c", join({p, "dosdevices", "c:"}).c_str());
    (void)::symlink("/", join({p, "dosdevices", "z:"}).c_str());
    std::string reg = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n\n";
    // The bulk of a fresh prefix's system.reg: classes, each a key with its time and a value.
    for (int i = 0; i < 9500; i++)
      reg += "[Software\\\\Classes\\\\CLSID\\\\{" + std::to_string(10000000 + i) +
             "-0000-0000-C000-000000000046}\\\\InprocServer32] 1798992850\n#time=1dd9b9ecb991364\n"
             "@=\"C:\\\\windows\\\\system32\\\\ole32.dll\"\n\"ThreadingModel\"=\"Both\"\n\n";
    for (int i = 0; i < programs; i++) {
      std::string name = "Program " + std::to_string(i);
      (void)makeDirs(join({p, "drive_c", "Program Files (x86)", name, "bin"}));
      reg += "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\" + name +
             "_is1] 1798993458\n#time=1dd9b9ee1af0e6a\n\"DisplayName\"=\"" + name +
             "\"\n\"InstallLocation\"=\"C:\\\\Program Files (x86)\\\\" + name + "\\\\\"\n\n";
    }
    (void)writeFile(join({p, "system.reg"}), reg);
    (void)writeFile(join({p, "user.reg"}), "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n");
  }

  TempDir dir_;
  std::string path;

 private:
  ScopedEnv home_, config_, data_;
};

void report(benchmark::State& s, const InstalledStats& st) {
  s.counters["folders"] = double(st.folders);
  s.counters["files"] = double(st.files);
  s.counters["MB read"] = double(st.bytes) / 1e6;
}

void statReference(benchmark::State& s) {
  BenchHome h;
  for (auto _ : s) benchmark::DoNotOptimize(isDir(join({h.path, ".wine"})));
}
BENCHMARK(statReference);

void findInstalledNoLauncher(benchmark::State& s) {
  BenchHome h;
  Manifest m = quillon();
  InstalledStats st;
  for (auto _ : s) benchmark::DoNotOptimize(findInstalled(m, &st));
  report(s, st);
}
BENCHMARK(findInstalledNoLauncher)->Unit(benchmark::kMicrosecond);

void findInstalledFivePrefixes(benchmark::State& s) {
  BenchHome h;
  h.prefix(".wine", 200);
  h.prefix(".local/share/bottles/bottles/Games", 200);
  h.prefix("Games/Heroic/Prefixes/Quillon", 200);
  h.prefix(".local/share/Steam/steamapps/compatdata/2290240/pfx", 200);
  (void)makeDirs(join({h.path, ".local/share/lutris/games"}));
  (void)writeFile(join({h.path, ".local/share/lutris/games/brenvik-1700000002.yml"}),
                  "game:\n  exe: ''\n  prefix: " + join({h.path, "Games/brenvik"}) + "\nname: Brenvik\n");
  h.prefix("Games/brenvik", 200);
  Manifest m = quillon();
  InstalledStats st;
  for (auto _ : s) benchmark::DoNotOptimize(findInstalled(m, &st));
  report(s, st);
}
BENCHMARK(findInstalledFivePrefixes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
