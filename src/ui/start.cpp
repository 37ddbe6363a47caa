// The start screen: where the game was found (or how to point at it), where the build goes, the
// manifest's note for this system and the button that starts the build.
#include "app/app.h"
#include "core/manifest.h"

void App::drawStart(Frame& dst) {
  const Derived& d = folderTexts();
  card(dst, 120, 120, "YOUR GAME");
  // The last check's answer: drawing never asks the disk (see gameOk).
  if (gameOk) {
    dot(dst, 62, 167, good);
    text(dst, found, 76, 156, 17, 1, ink);
    text(dst, d.gameText, 56, 190, 13, 2, dim);
  } else {
    dot(dst, 62, 167, warn);
    text(dst, manifest.Game.Name + " was not found yet", 76, 156, 17, 1, ink);
    // Not shortened: the file list is the one thing the user needs to read whole.
    text(dst, "Choose the folder it is installed in: the one with " + manifest.filesText() + ".", 56, 190, 14, 0, dim);
  }
  button(dst, 674, 162, 170, 40, "Choose folder…", false, true, [this] { chooseGame(); }, "choose-game");

  card(dst, 256, 100, "WHERE TO BUILD IT");
  text(dst, d.buildText, 56, 296, 13, 2, ink);
  text(dst, "The build stays here; your game folder is not changed.", 56, 320, 14, 0, dim);
  button(dst, 674, 288, 170, 40, "Change…", false, true, [this] { chooseRoot(); }, "choose-root");

  // The note is not limited in lines: a long one runs into the privacy line and the button.
  // A missing note draws no lines at all (wrap would give one empty line). A manifest that has no
  // setup command for this system can never build here: that is said in the note's place, before
  // anything is downloaded, and the build button stays off.
  std::string cannot = manifest.noSetup();
  std::string note = cannot.empty() ? perOS(manifest.Note) : cannot;
  if (!note.empty()) {
    std::vector<std::string> ls = wrap(note, 15, 0, 828);
    for (size_t i = 0; i < ls.size(); i++) text(dst, ls[i], 36, 376 + 22 * double(i), 15, 0, cannot.empty() ? dim : warn);
  }

  text(dst, "Nothing from the game is downloaded or shared.", 36, 506, 13, 0, dim);
  // The game folder's last check (made beside the window: the disk is never asked while drawing).
  button(dst, 634, 478, 230, 54, "Build my recomp", true, cannot.empty() && gameOk, [this] { build(); }, "build");
}
