// The screenshot mode: eight sample scenes staged one after another from the tick, each frame saved
// as "screen-N.png" in the folder given with -shots, and the end of the run after the last one.
#include "app/shots.h"

#include <chrono>

#include "app/app.h"
#include "app/steam.h"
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

// The file that the unknown-copy scene names: the first that a known release names, else the
// first way of writing the first file that proves the game, its pattern characters made plain.
std::string sampleFile(const GameSpec& g) {
  if (!g.Variants.empty() && !g.Variants[0].Sha256.empty()) return join({g.Variants[0].Sha256.begin()->first});
  if (g.Files.empty()) return "a file";
  std::string f = g.Files[0].substr(0, g.Files[0].find('|'));
  std::string out;
  for (char c : f) out += c == '*' ? "game" : c == '?' ? "x" : std::string(1, c);
  return out;
}

}  // namespace

ShotDirector::ShotDirector(App& app, std::string folder) : app_(app), folder_(std::move(folder)) {
  app_.watchGame = false;
  app_.paint.showFocus = false;
}

void ShotDirector::layout(int w, int h, double deviceScale, int* sw, int* sh) { app_.layout(w, h, deviceScale, sw, sh); }

bool ShotDirector::tick(const Input& input) {
  if (!app_.tick(input)) return false;
  stage();
  // The scenes write the state outside any action: what the screens derive from it is made again.
  app_.restate();
  return true;
}

void ShotDirector::draw(Frame& dst) {
  app_.draw(dst);
  if (app_.paint.frame % 8 == 7) save(dst);
}

bool ShotDirector::hand() const { return app_.hand(); }

void ShotDirector::stage() {
  App& a = app_;
  if (a.paint.frame % 8 != 1) return;
  std::lock_guard<std::mutex> lock(a.run.mu);

  a.run.start = std::chrono::system_clock::now() - std::chrono::seconds(754);  // shows 12m34s
  a.run.lines.assign(std::begin(sampleLines), std::end(sampleLines));
  a.run.step = 4;
  a.run.steps = 11;
  a.run.stepText = "Velmire: finding every function (about 15 minutes, once)";
  a.msg.clear();

  switch (saved_) {
    case 0:
      // The game where a Steam library most often holds it, shown as found. The scene is only
      // drawn (this mode makes no checks of the folder), so nothing is made on disk, and the
      // picture is the same at every run: the README shows it.
      steamScene();
      break;
    case 1:
      a.run.screen = Screen::start;
      a.state.Game.clear();
      a.gameOk = false;
      break;
    case 2:
      a.run.screen = Screen::work;
      a.details = false;
      break;
    case 3:
      a.run.screen = Screen::work;
      a.details = true;
      break;
    case 4:
    case 7:
      a.run.screen = Screen::done;
      a.doneDir = a.repoDir();
      a.launchers = {join({a.repoDir(), "Velmire (recomp).cmd"}), join({a.repoDir(), "Skarrow 2 (recomp).cmd"})};
      // The same screen where Steam is installed, after "Add to Steam" was pressed.
      a.steamShown = saved_ == 7;
      if (a.steamShown) a.msg = steamAddedNotice(a.launchers.size());
      break;
    case 5:
      a.run.screen = Screen::fail;
      a.run.logPath = "x";
      // Set directly, so it keeps its lower-case first letter.
      a.run.reason =
          "the Visual Studio Build Tools did not install. Install them with 'Desktop development with C++', then "
          "run Setup.cmd again.";
      a.run.lines.insert(a.run.lines.end(), std::begin(failLines), std::end(failLines));
      break;
    case 6:
      // The same copy found, but not one of the releases the recomp knows: the warning in the
      // note's place, the build button still on.
      steamScene();
      a.copy.is = CopyCheck::Is::unknown;
      a.copy.folder = a.state.Game;
      a.copy.differs = sampleFile(a.manifest.Game);
      break;
    default:
      a.quitting = true;
      break;
  }
}

void ShotDirector::steamScene() {
  App& a = app_;
  a.run.screen = Screen::start;
  // Steam's folder for the game where the manifest names one, else the game's own name.
  const std::string folder = a.manifest.Game.Steam.empty() ? a.manifest.Game.Name : a.manifest.Game.Steam;
  a.state.Game = onWindows ? "C:\\Program Files (x86)\\Steam\\steamapps\\common\\" + folder
                           : "/home/player/.local/share/Steam/steamapps/common/" + folder;
  a.gameOk = true;
  a.found = "Found in your Steam library";
}

void ShotDirector::save(Frame& dst) {
  // A display may draw several frames in one tick. Only the first of them is saved, so that every
  // staged scene gives exactly one file and no scene number is skipped.
  if (savedAt_ == app_.paint.frame) return;
  savedAt_ = app_.paint.frame;

  Canvas img;
  rasterize(dst, img);
  (void)makeDirs(folder_, 0755);
  // A file that cannot be written leaves a gap in the numbering; the run goes on.
  (void)savePng(img, join({folder_, strf("screen-%d.png", saved_)}), 0666);
  saved_++;
}
