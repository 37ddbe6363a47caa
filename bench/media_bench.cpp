// The disc search that start-up runs beside the window when no game is known: the list of media
// and the whole findGame of the compiled-in manifest (no registry, no Steam name: only the media
// are searched), on this machine with no disc present, and in a fake root holding eight media
// folders with sixteen folders each and no game, against one file status call as the reference.
// The goal is a search under 50 ms with no disc present.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "base/path.h"
#include "core/manifest.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "platform/media.h"

namespace {

Manifest quillon() {
  Manifest m;
  m.Game.Name = "Quillon (CD)";
  m.Game.Files = {"FILE0001.EXE|file0001.exe"};
  return m;
}

void statReference(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(isDir("/media"));
}
BENCHMARK(statReference);

void mediaNoDisc(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(media().size());
}
BENCHMARK(mediaNoDisc)->Unit(benchmark::kMicrosecond);

void findGameNoDisc(benchmark::State& s) {
  Manifest m = quillon();
  for (auto _ : s) benchmark::DoNotOptimize(m.findGame());
}
BENCHMARK(findGameNoDisc)->Unit(benchmark::kMicrosecond);

// Eight media (a stick full of folders among them) without the game: every root and every folder
// one level in is tested.
void findGameEightMedia(benchmark::State& s) {
  char tmpl[] = "/tmp/recomp-bench-XXXXXX";
  std::string root = mkdtemp(tmpl);
  std::string user = "bench";
  std::string oldUser = getEnv("USER");
  (void)setEnv("USER", user);
  for (int i = 0; i < 8; i++)
    for (int j = 0; j < 16; j++)
      (void)makeDirs(join({root, "media", user, "MEDIUM" + std::to_string(i), "folder" + std::to_string(j)}));
  (void)writeFile(join({root, "proc", "self", "mounts"}), "/dev/sda1 / ext4 rw 0 0\n");
  setMediaBase(root);
  Manifest m = quillon();
  for (auto _ : s) benchmark::DoNotOptimize(m.findGame());
  setMediaBase("");
  (void)setEnv("USER", oldUser);
  (void)removeTree(root);
}
BENCHMARK(findGameEightMedia)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
