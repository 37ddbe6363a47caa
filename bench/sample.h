// A screen's worth of drawing for the benchmarks: the window's frame plus cards, a status dot,
// buttons, a wrapped note and fourteen output lines cut to width, as the busiest screens draw.
#pragma once

#include <string>

#include "app/app.h"

// An App that needs no window, no manifest file and no disk: fonts, title, accent, no screen.
inline void sampleApp(App& a, double k) {
  for (int i = 0; i < 3; i++) a.paint.fontSources[size_t(i)] = builtinFont(i).value();
  a.manifest.Title = "Quillon";
  a.paint.accent = rgb(47, 168, 79);
  a.paint.scale = k;
  a.run.screen = Screen::none;  // the frame only; the content comes from sampleScreen
  a.paint.input.x = a.paint.input.y = -1;
  a.msg = "Stopped. Build again to carry on: finished steps are kept.";
}

inline void sampleScreen(App& a, Frame& f) {
  a.App::draw(f);  // not virtual here: benchmark Apps override draw with this function
  a.paint.card(f, 120, 120, "YOUR GAME");
  a.paint.dot(f, 62, 167, good);
  a.paint.text(f, "Found in your Steam library", 76, 156, 17, FontKind::bold, ink);
  a.paint.text(f, a.paint.fit("C:\\Program Files (x86)\\Steam\\steamapps\\common\\Quillon\\with\\a\\rather\\long\\path\\inside", 13, FontKind::mono, 600),
         56, 190, 13, FontKind::mono, dim);
  a.paint.button(f, 674, 162, 170, 40, "Choose folder\u2026", false, true, [] {}, "choose-game");
  a.paint.card(f, 256, 100, "WHERE TO BUILD IT");
  a.paint.text(f, a.paint.fit("C:\\Users\\Player\\recomp\\quillon-recomp", 13, FontKind::mono, 600), 56, 296, 13, FontKind::mono, ink);
  a.paint.text(f, "The build stays here; your game folder is not changed.", 56, 320, 14, FontKind::regular, dim);
  a.paint.button(f, 674, 288, 170, 40, "Change\u2026", false, true, [] {}, "choose-root");
  const std::string note =
      "The build takes a few minutes and under 1 GB. Python, Git and MSYS2 (with MinGW-w64 gcc, CMake and Ninja, "
      "about 400 MB) are installed if they are missing. Point it at the Quillon CD or a copy of its files.";
  auto lines = a.paint.wrap(note, 15, FontKind::regular, 828);
  for (size_t i = 0; i < lines.size(); i++) a.paint.text(f, lines[i], 36, 376 + 22 * double(i), 15, FontKind::regular, dim);
  a.paint.text(f, "Nothing from the game is downloaded or shared.", 36, 506, 13, FontKind::regular, dim);
  a.paint.button(f, 634, 478, 230, 54, "Build my recomp", true, true, [] {}, "build");
  // The work screen's output panel: fourteen mono lines, each cut to 796.
  a.paint.round(f, 36, 256, 828, 250, 8, hex(0x0a0c11));
  for (int i = 0; i < 14; i++) {
    std::string line = "[" + std::to_string(i % 11 + 1) +
                       "/11] Velmire: compiling recompiled/funcs_" + std::to_string(1000 + i * 37) +
                       ".c -O2 -fno-strict-aliasing -I include -I ../tarnwick/include -o build/obj/funcs.o";
    a.paint.text(f, a.paint.fit(line, 12, FontKind::mono, 796), 52, 268 + 16.5 * i, 12, FontKind::mono, dim);
  }
}
