// The cost of game detection that the start screen pays twice a frame (nothing is cached):
// isGame with a plain entry and with a pattern over folders of growing size, against one file
// status call as the reference; plus the pieces (lower-casing, matching) and the launcher listing.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "app/app.h"
#include "base/path.h"
#include "core/lower.h"
#include "core/manifest.h"
#include "core/match.h"
#include "platform/fs.h"

namespace {

// A fresh folder with n filler files and the given extra names; removed at exit.
std::string folder(int n, std::initializer_list<const char*> extra) {
  char tmpl[] = "/tmp/recomp-bench-XXXXXX";
  std::string d = mkdtemp(tmpl);
  for (int i = 0; i < n; i++) (void)writeFile(join({d, "filler" + std::to_string(i) + ".dat"}), "");
  for (const char* e : extra) (void)writeFile(join({d, e}), "");
  static std::vector<std::string> made;
  made.push_back(d);
  static struct Cleanup {
    ~Cleanup() {
      for (const std::string& m : made) (void)!system(("rm -rf '" + m + "'").c_str());
    }
  } cleanup;
  return d;
}

void statReference(benchmark::State& s) {
  std::string d = folder(0, {"file0001.exe"});
  std::string f = join({d, "file0001.exe"});
  for (auto _ : s) benchmark::DoNotOptimize(fileExists(f));
}
BENCHMARK(statReference);

// The compiled-in manifest's entry, satisfied by its second alternative: two status calls.
void isGamePlain(benchmark::State& s) {
  std::string d = folder(0, {"file0001.exe"});
  Manifest m;
  m.Game.Files = {"FILE0001.EXE|file0001.exe"};
  for (auto _ : s) benchmark::DoNotOptimize(m.isGame(d));
}
BENCHMARK(isGamePlain);

// A pattern entry lists the folder and lower-cases every name; the match is the last name.
void isGamePattern(benchmark::State& s) {
  std::string d = folder(int(s.range(0)), {"ZZ.EXE"});
  Manifest m;
  m.Game.Files = {"*.exe"};
  for (auto _ : s) benchmark::DoNotOptimize(m.isGame(d));
  s.SetComplexityN(s.range(0));
}
BENCHMARK(isGamePattern)->Arg(10)->Arg(100)->Arg(1000);

void lowerName(benchmark::State& s) {
  std::string name = "Quillon \xC3\x89" "DITION SP\xC3\x89" "CIALE \xD0\x96\xD0\x81 (Recomp) FILE0001.EXE";
  for (auto _ : s) benchmark::DoNotOptimize(lower(name));
  s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(name.size()));
}
BENCHMARK(lowerName);

void matchName(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(match("*q*l*o*n*.[ce]x[de]", "quillon (recomp) final edition.exe"));
}
BENCHMARK(matchName);

void findLaunchers(benchmark::State& s) {
  std::string root = folder(0, {});
  std::string repo = join({root, "quillon-recomp"});
  (void)makeDirs(repo);
  for (int i = 0; i < int(s.range(0)); i++) (void)writeFile(join({repo, "Quillon part " + std::to_string(i) + ".sh"}), "");
  App a;
  a.manifest.Repo = "brenvik/quillon-recomp";
  a.manifest.Play = "Quillon*";
  a.state.Root = root;
  for (auto _ : s) {
    a.findLaunchers();
    benchmark::DoNotOptimize(a.launchers.size());
  }
}
BENCHMARK(findLaunchers)->Arg(1)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
