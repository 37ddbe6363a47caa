// The start screen: where the game was found (or how to point at it), where the build goes, the
// manifest's note for this system and the button that starts the build.
#include "app/app.h"
#include "core/manifest.h"

void App::drawStart(Frame& dst) {
  const Derived& d = folderTexts();
  paint.card(dst, 120, 120, "YOUR GAME");
  // The last check's answer: drawing never asks the disk (see gameOk).
  if (gameOk) {
    paint.dot(dst, 62, 167, good);
    paint.text(dst, found, 76, 156, 17, boldFont, ink);
    paint.text(dst, d.gameText, 56, 190, 13, monoFont, dim);
  } else {
    paint.dot(dst, 62, 167, warn);
    paint.text(dst, manifest.Game.Name + " was not found yet", 76, 156, 17, boldFont, ink);
    // Not shortened: the file list is the one thing the user needs to read whole.
    paint.text(dst, "Choose the folder it is installed in: the one with " + manifest.filesText() + ".", 56, 190, 14, regularFont, dim);
  }
  paint.button(dst, 674, 162, 170, 40, "Choose folder…", false, true, [this] { chooseGame(); }, "choose-game");

  paint.card(dst, 256, 100, "WHERE TO BUILD IT");
  paint.text(dst, d.buildText, 56, 296, 13, monoFont, ink);
  paint.text(dst, "The build stays here; your game folder is not changed.", 56, 320, 14, regularFont, dim);
  paint.button(dst, 674, 288, 170, 40, "Change…", false, true, [this] { chooseRoot(); }, "choose-root");

  // The note is not limited in lines: a long one runs into the privacy line and the button.
  // A missing note draws no lines at all (wrap would give one empty line). A manifest that has no
  // setup command for this system can never build here: that is said in the note's place, before
  // anything is downloaded, and the build button stays off.
  std::string cannot = manifest.noSetup();
  std::string note = cannot.empty() ? perOS(manifest.Note) : cannot;
  if (!note.empty()) {
    std::vector<std::string> ls = paint.wrap(note, 15, regularFont, contentWidth);
    for (size_t i = 0; i < ls.size(); i++) paint.text(dst, ls[i], contentLeft, 376 + 22 * double(i), 15, regularFont, cannot.empty() ? dim : warn);
  }

  paint.text(dst, "Nothing from the game is downloaded or shared.", contentLeft, 506, 13, regularFont, dim);
  // The game folder's last check (made beside the window: the disk is never asked while drawing).
  paint.button(dst, 634, 478, 230, 54, "Build my recomp", true, cannot.empty() && gameOk, [this] { build(); }, "build");
}
