// The screens: what each one shows (a view, made by the application for one frame, with the
// actions its buttons run) and the functions that draw a view with the painter. They read nothing
// but the view and the painter: no file, no lock, no record.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/frame.h"
#include "ui/painter.h"

// The screens in the order a build walks them; none draws the header and notice alone (the
// painter's benchmarks draw their own content under them).
enum class Screen : int { start, work, done, fail, none };
// Its name, for messages.
inline const char* screenName(Screen s) {
  switch (s) {
    case Screen::start: return "start";
    case Screen::work: return "work";
    case Screen::done: return "done";
    case Screen::fail: return "fail";
    case Screen::none: return "none";
  }
  return "?";
}
inline std::ostream& operator<<(std::ostream& o, Screen s) { return o << screenName(s); }

// The header and footer every screen shares.
struct ChromeView {
  std::string_view title;       // the manifest's title
  std::string_view version;     // the installer's version
  std::string_view updateTag;   // the newer release's tag; empty for none
  Action openUpdate;            // opens its page
  std::string_view notice;      // the one-line notice at the bottom; empty for none
};
// Under the screen: the background and the header. Over it: the notice.
void drawHeader(Painter& p, Frame& dst, const ChromeView& v);
void drawNotice(Painter& p, Frame& dst, const ChromeView& v);

struct StartView {
  // The width the found line is fitted to: from its start at x 76 to 16 short of the "Choose
  // folder…" button at x 674 (a Wine prefix's path can make it long).
  static constexpr double foundWidth = 674 - 16 - 76;

  bool gameOk = false;          // the last check of the game folder found the game there
  std::string_view found;       // how it was found ("Found in your Steam library"), fitted
  std::string_view gameText;    // the game folder, fitted
  std::string_view gameName;    // the game's name ("… was not found yet")
  std::string filesText;        // the files that mark its folder
  std::string_view buildText;   // the build folder, fitted
  std::string note;             // the note for this system, or why no build can run here
  bool cannotBuild = false;     // note says why no build can run here: shown as a warning, no build
  bool noteWarns = false;       // note is a warning (an unknown copy of the game): the build stays on
  Action chooseGame, chooseRoot, build;
};
void drawStart(Painter& p, Frame& dst, const StartView& v);

// What the work and fail screens show of the build run, copied from it once per frame. Bounded by
// what the screens can show, never by how much the setup printed.
struct BuildView {
  // The work screen's output panel shows this many of the last lines; the fail screen's tail at
  // most failTail of the last lines that hold anything but white space.
  static constexpr size_t workLines = 14;
  static constexpr size_t failTail = 12;

  Screen screen = Screen::start;
  int64_t step = 0;
  int64_t steps = 0;
  std::string stepText;  // only the ends of a huge one: see keepEnds
  std::chrono::system_clock::time_point start;
  std::string reason;
  std::string logPath;
  std::vector<std::string> lastLines;  // the last workLines lines, oldest first
  std::vector<std::string> tail;       // the fail screen's tail, oldest first
};

struct WorkView {
  const BuildView* run = nullptr;
  bool details = false;  // the output panel shows
  Action toggleDetails, cancel;
};
void drawWork(Painter& p, Frame& dst, const WorkView& v);

struct FailView {
  const BuildView* run = nullptr;
  bool canRetry = true;  // false where no build can ever run on this system
  Action back, openLog, retry;
};
void drawFail(Painter& p, Frame& dst, const FailView& v);

struct DoneView {
  std::string_view doneText;  // "Built in " and the build folder, fitted
  // The launchers: each one's "Play …" label and path. The path objects are the play buttons'
  // identities (ButtonId), so they are kept while the list is unchanged.
  const std::vector<std::string>* playLabels = nullptr;
  const std::vector<std::shared_ptr<const std::string>>* plays = nullptr;
  // How far the column of play buttons is scrolled (PlayColumn); a button that takes the keyboard
  // focus writes it to bring itself into view. Must outlive the frame's hits.
  double* scroll = nullptr;
  bool newer = false;  // the last build was of another version: "Update to this version"
  // The play buttons' actions, one per launcher; the others are the fixed buttons'.
  const std::vector<Action>* playActions = nullptr;
  bool steam = false;  // "Add to Steam" is offered (below the other three, which never move)
  Action desktop, openFolder, rebuild, addToSteam;
};
void drawDone(Painter& p, Frame& dst, const DoneView& v);
