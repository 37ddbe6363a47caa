// The screenshot mode: six sample scenes staged one after another from the tick, each frame saved
// as "screen-N.png" in the folder given with -shots, and the end of the run after the last one.
#include <chrono>

#include "app/app.h"
#include "base/path.h"
#include "gfx/canvas.h"
#include "gfx/png.h"
#include "platform/fs.h"

namespace {

// The output of a build that is analysing the game, with the texts' leading spaces.
const char* const sampleLines[] = {
    "[2/11] Copying your copy of Skarrow 2 into game\\",
    "  Already in game\\ (skipping).",
    "",
    "[3/11] Velmire: analysing oskrel.exe (seconds)",
    "  Already done (skipping).",
    "",
    "[4/11] Velmire: finding every function (about 15 minutes, once)",
    "  Disassembling...",
};

// What a failed first step adds to it.
const char* const failLines[] = {
    "",
    "[1/11] Checking the tools the pipeline needs",
    "  Python: py -3",
    "  Visual Studio 2022 with the C++ tools is not installed.",
    "  Install the Visual Studio 2022 Build Tools with the C++ workload now (winget, about 3 GB, asks for admin)? "
    "yes",
    "",
    "Setup stopped: the Visual Studio Build Tools did not install. Install them with 'Desktop development with "
    "C++', then run Setup.cmd again.",
};

}  // namespace

void App::shotScene() {
  if (frame % 8 != 1) return;
  std::lock_guard<std::mutex> lock(mu);

  start = std::chrono::system_clock::now() - std::chrono::seconds(754);  // shows 12m34s
  lines.assign(std::begin(sampleLines), std::end(sampleLines));
  step = 4;
  steps = 11;
  stepText = "Velmire: finding every function (about 15 minutes, once)";
  msg.clear();

  switch (shotN) {
    case 0:
      // The game where a Steam library most often holds it, shown as found. The scene is only
      // drawn (this mode makes no checks of the folder), so nothing is made on disk, and the
      // picture is the same at every run: the README shows it.
      screen = startScreen;
      {
        // Steam's folder for the game where the manifest names one, else the game's own name.
        const std::string folder = manifest.Game.Steam.empty() ? manifest.Game.Name : manifest.Game.Steam;
        state.Game = windows ? "C:\\Program Files (x86)\\Steam\\steamapps\\common\\" + folder
                          : "/home/player/.local/share/Steam/steamapps/common/" + folder;
      }
      gameOk = true;
      found = "Found in your Steam library";
      break;
    case 1:
      screen = startScreen;
      state.Game.clear();
      gameOk = false;
      break;
    case 2:
      screen = workScreen;
      details = false;
      break;
    case 3:
      screen = workScreen;
      details = true;
      break;
    case 4:
      screen = doneScreen;
      doneDir = repoDir();
      launchers = {join({repoDir(), "Velmire (recomp).cmd"}), join({repoDir(), "Skarrow 2 (recomp).cmd"})};
      break;
    case 5:
      screen = failScreen;
      logPath = "x";
      // Set directly, so it keeps its lower-case first letter.
      reason =
          "the Visual Studio Build Tools did not install. Install them with 'Desktop development with C++', then "
          "run Setup.cmd again.";
      lines.insert(lines.end(), std::begin(failLines), std::end(failLines));
      break;
    default:
      quitting = true;
      break;
  }
}

void App::saveShot(Frame& dst) {
  // A display may draw several frames in one tick. Only the first of them is saved, so that every
  // staged scene gives exactly one file and no scene number is skipped.
  if (shotAt == frame) return;
  shotAt = frame;

  Canvas img;
  rasterize(dst, img);
  (void)makeDirs(shots, 0755);
  // A file that cannot be written leaves a gap in the numbering; the run goes on.
  (void)savePng(img, join({shots, strf("screen-%d.png", shotN)}), 0666);
  shotN++;
}
