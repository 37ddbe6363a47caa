// The start screen: where the game was found (or how to point at it), where the build goes, the
// note for this system and the button that starts the build.
#include "ui/screens.h"

void drawStart(Painter& p, Frame& dst, const StartView& v) {
  p.card(dst, 120, 120, "YOUR GAME");
  if (v.gameOk) {
    p.dot(dst, 62, 167, good);
    p.text(dst, v.found, 76, 156, 17, FontKind::bold, ink);
    p.text(dst, v.gameText, 56, 190, 13, FontKind::mono, dim);
  } else {
    p.dot(dst, 62, 167, warn);
    p.text(dst, std::string(v.gameName) + " was not found yet", 76, 156, 17, FontKind::bold, ink);
    // Not shortened: the file list is the one thing the user needs to read whole.
    p.text(dst, "Choose the folder it is installed in: the one with " + v.filesText + ".", 56, 190, 14, FontKind::regular,
           dim);
  }
  p.button(dst, 674, 162, 170, 40, "Choose folder…", false, true, v.chooseGame, "choose-game");

  p.card(dst, 256, 100, "WHERE TO BUILD IT");
  p.text(dst, v.buildText, 56, 296, 13, FontKind::mono, ink);
  p.text(dst, "The build stays here; your game folder is not changed.", 56, 320, 14, FontKind::regular, dim);
  p.button(dst, 674, 288, 170, 40, "Change…", false, true, v.chooseRoot, "choose-root");

  // The note is not limited in lines: a long one runs into the privacy line and the button.
  // A missing note draws no lines at all (wrap would give one empty line). Where no build can run,
  // that is said in the note's place, before anything is downloaded, and the build button stays
  // off; a warning about the copy of the game stands there too, with the button on.
  if (!v.note.empty()) {
    std::vector<std::string> ls = p.wrap(v.note, 15, FontKind::regular, contentWidth);
    const Color c = v.cannotBuild || v.noteWarns ? warn : dim;
    for (size_t i = 0; i < ls.size(); i++) p.text(dst, ls[i], contentLeft, 376 + 22 * double(i), 15, FontKind::regular, c);
  }

  p.text(dst, "Nothing from the game is downloaded or shared.", contentLeft, 506, 13, FontKind::regular, dim);
  p.button(dst, 634, 478, 230, 54, "Build my recomp", true, !v.cannotBuild && v.gameOk, v.build, "build");
}
