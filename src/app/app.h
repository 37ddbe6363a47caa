// The application record: every field the installer keeps, the lock discipline, and the
// operations that the screens, the build and the frame loop run on it.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/buildrun.h"
#include "app/copycheck.h"
#include "app/output.h"
#include "ui/padnav.h"
#include "ui/painter.h"
#include "app/parts.h"
#include "base/color.h"
#include "base/error.h"
#include "core/manifest.h"
#include "gfx/fallback.h"
#include "gfx/font.h"
#include "gfx/frame.h"
#include "gfx/window.h"

class File;

// The notice for a folder whose path is not UTF-8 (a name made under another encoding on Linux):
// the saved state is JSON text, which cannot hold it, so the installer would look for another
// folder at its next start.
inline constexpr const char* badNameNotice =
    "That folder's path is not valid UTF-8 text, so the installer could not find it again. Rename the folder "
    "(or the one it is in) or choose another one.";

// The notices of "Choose folder…" and "Change…" on a desktop without a folder dialog program: a
// folder dropped on the window can stand for the game, never for the build root.
inline constexpr const char* noDialogNotice =
    "No folder dialog is installed (zenity or kdialog). Drop the folder on this window instead.";
inline constexpr const char* noRootDialogNotice =
    "No folder dialog is installed (zenity or kdialog). Install one to choose where to build.";

// Result codes of a build besides the setup's own exit code.
inline constexpr int buildFailed = -1;
inline constexpr int buildStopped = -2;

// Everything one build works on, copied from the record when the build starts: a folder chosen
// while it runs is for the next build, and the task never reads state or manifest.
struct BuildJob {
  uint64_t serial = 0;            // the build's number (BuildRun::gen)
  std::string root;               // the build root
  std::string game;               // the game folder
  std::string found;              // how the game folder was found (PlayerRecord::found)
  std::string release;            // the release it holds, for the log's header (releaseText); "" for none known
  std::string dir;                // the build folder (repoDir)
  std::vector<Source> sources;    // the game repository at commit first, then the manifest's
  std::vector<std::string> cmd;   // the setup command, "{game}" filled in; empty when there is none
  std::string refused;            // why the setup must not run with these folders; "" when it may
  std::string noSetup;            // why no build can run on this system (Manifest::noSetup); "" when one can
  std::string logName;            // the build log's file name in the logs folder
  std::string logHead;            // the build log's first lines
  State saved;                    // the state as the build starts, saved by the task first
  uint64_t saveTicket = 0;        // its place among the saves (App::saveTicket)
  std::chrono::system_clock::time_point began;
  // Set when the build is stopped (or a newer one starts): a download or an unpacking under way
  // ends at once.
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);

  // Every folder the build writes into: the build root first (the check that it can be written
  // leaves a file there for a moment), then each source's folder (the build folder first), then
  // the logs and downloads folders. What must never be the game folder or inside it.
  std::vector<std::string> written() const;
};

class App;

// The way back to the App for a background task that may outlive it (a check of the game folder
// held up by a dead mount, in a test whose App is gone): post queues an action for the App's UI
// thread while the App lives, and drops it afterwards. The App cuts the link when it is destroyed.
class Poster {
 public:
  explicit Poster(App* a) : app_(a) {}
  // Any thread.
  void post(Action a);
  void cut();

 private:
  std::mutex mu_;  // taken before the action queue's lock, never after it
  App* app_;
};

// What the screens show of the folders and the launchers, made from the state when it has changed
// (never per frame: a state file may hold paths of megabytes). The inputs are kept to tell whether
// they changed.
struct Derived {
  bool stale = true;  // inputs may have changed since they were last compared
  double scale = 0;
  uint64_t fonts = 0;  // the system fonts' generation the texts were fitted with
  std::string root, game, done, name;  // state.Root, state.Game, doneDir and the manifest's name, as last seen
  std::string found;      // found, as last seen
  std::string foundText;  // found fitted for the start screen
  std::string gameText;   // state.Game fitted for the start screen
  std::string buildText;  // repoDir fitted for the start screen
  std::string doneText;   // "Built in " and doneDir, fitted for the done screen
  std::vector<std::string> launchers;  // launchers, as last seen
  std::vector<std::string> playLabels;  // "Play …" for each launcher
  // Each launcher's path, the identity of its play button (kept while it is listed, so that the
  // focus stays with it), and the button's action, made once per listing rather than per frame.
  std::vector<std::shared_ptr<const std::string>> plays;
  std::vector<Action> playActions;
};

// The player's record: the manifest compiled in, the saved state, and what was found of the game
// and of an earlier build. Start-up and the UI thread only; a build works on its own copy
// (BuildJob), background tasks hand their answers to the UI thread through the action queue.
struct PlayerRecord {
  Manifest manifest;  // read-only after start-up
  State state;
  std::string stateFile;
  std::string found;  // how the game folder was found ("Found in your Steam library")
  std::vector<std::string> launchers;
  // The build folder of the build that the done screen shows (the one that ran, or the one found
  // at start-up); a build root chosen meanwhile is for the next build.
  std::string doneDir;
};

// The installer: the player's record (a part of its own, reached as the App's fields), the parts
// below with their owners and locks, and the operations that the screens' buttons, the build and
// the frame loop run on them.
class App : public WindowClient, public PlayerRecord {
 public:
  App();
  ~App() override;

  // ---- the parts, each with its own lock or owner ----
  // The painter (UI thread): faces, scale, the frame count, the buttons' hit rectangles, the focus.
  Painter paint;
  // The build run: what the build task writes, under its own lock (run.mu).
  BuildRun run;
  // The actions that background tasks queue for the UI thread, under their own lock.
  ActionQueue actions;
  // The update check's answer and the first frame's signal, under their own lock.
  UpdateNotice update;

  // ---- the screens and the loop (UI thread) ----
  std::string msg;       // the one-line notice at the bottom of the window
  bool details = false;  // the work screen shows the setup's output
  // How far the done screen's play buttons are scrolled (PlayColumn), in logical pixels; back to
  // 0 whenever the screen changes.
  double doneScroll = 0;
  // The screen that the keyboard focus and doneScroll belong to; none before the first frame.
  std::optional<Screen> focusScreen;
  // The game pads' keys: their buttons' presses and their held direction's repeats.
  PadNav pad;
  int firstFrame = 0;     // 0 before the first draw, 1 once drawn, 2 once announced as shown
  bool quitting = false;  // the loop ends at the next tick
  // The ticks check the game folder again (on focus, and every 2 s on the start screen); off
  // while the screenshot director drives the App, whose scenes stand alone.
  bool watchGame = true;
  // -build was given before the game was known; the background search builds once it finds the
  // game.
  bool buildOnFind = false;

  // ---- whether state.Game holds the game (UI) ----
  // The answer of the last check of state.Game. A check's file-status calls may wait for as long
  // as a disc spins up or a dead mount answers, so the UI thread never makes them: a background
  // task does, and its answer arrives through the action queue. Checks run at start-up (scan), for
  // a folder that is chosen or dropped (takeGame, dropGame), when the window gains focus and at
  // most every 2 s while the start screen shows (checkGame).
  bool gameOk = false;
  bool checking = false;    // a check of state.Game (or the start-up search) is under way
  bool checkAgain = false;  // one was asked for meanwhile: it runs when that answer is in
  std::chrono::steady_clock::time_point checkDue;  // when the start screen next asks for one
  uint64_t offers = 0;  // folders chosen or dropped so far: only the newest one's answer is taken
  // The check of offered folders under way (at most one), and the newest offer made meanwhile,
  // which is checked once that answer is in; offers between them are passed over.
  bool offering = false;
  struct Offer {
    std::vector<std::string> paths;
    bool dropped = false;
    uint64_t n = 0;
  };
  std::optional<Offer> nextOffer;
  // Start-up: the saved state is still to be read (by scan's task, which reads it first); until
  // its answer arrives state holds the defaults.
  bool stateDue = false;
  // Which known release state.Game holds (game.variants): checked on a background task whenever
  // gameOk becomes true for a folder (checkCopy), its figures and answer read by the start screen.
  CopyCheck copy;
  uint64_t rootsChosen = 0;  // build roots chosen so far ("Change…"): a root chosen stands over the saved one
  uint64_t listings = 0;     // launcher listings asked for so far: only the newest one's answer is taken
  bool shortcutting = false;  // the shortcuts are being made: another click does nothing
  // The done screen offers "Add to Steam": Steam is installed for this user and this is not Wine
  // (steamOffered, asked on a task after a build and at start-up with an earlier build).
  bool steamShown = false;
  bool steaming = false;  // "Add to Steam" is under way: another click does nothing
  std::shared_ptr<Poster> poster = std::make_shared<Poster>(this);

  // UI: see Derived; folderTexts() brings it up to date.
  Derived derived;

  // ---- the spine ----
  void layout(int w, int h, double scale, int* sw, int* sh) override;
  bool tick(const Input& input) override;
  void draw(Frame& dst) override;
  bool hand() const override { return paint.hover; }
  // Appends an action for the UI thread; any thread.
  void queue(Action a);
  // One key of a tick: Tab and Shift+Tab move the focus through hits, Return and Space run the
  // focused button (Return with none focused runs the first primary one), Escape runs the button
  // marked escape; Up, Down, Left and Right (a pad's) move the focus to the button that lies that
  // way (towards), and with none focused put it on the button that Return would run, else on the
  // first. False when nothing ran; true when an action ran (hits are then stale until the next
  // frame).
  bool press(Key key);
  // The start-up check on a background task: when stateDue, the saved state is read first (its
  // answer through the action queue; a folder or root chosen meanwhile stands) and the build
  // folder's launchers are listed on a task of their own (an earlier build opens on its done
  // screen). Then the folder chosen before, else the copy in the build folder, else the search
  // (findGame). Its answer reaches state.Game, found and gameOk through the action queue, unless
  // a folder was chosen or dropped meanwhile. Waits up to wait for the answer to be queued, so
  // that the first frame can show it; never longer, whatever the disk does.
  void scan(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  // Checks state.Game again on a background task, unless a check is under way (then once more when
  // its answer is in); sets gameOk when the answer arrives, if state.Game is still that folder.
  void checkGame();
  // Starts the check of which known release state.Game holds, when the manifest knows any and
  // gameOk holds, stopping the check under way; with no release known or no game, only the stop.
  // Called when a folder is found, chosen or dropped, and when the game comes back to its folder.
  void checkCopy();
  // What the screens derive from the state may have changed: state, doneDir, launchers or scale were
  // written outside a tick that ran an action (tick marks them after those itself).
  void restate() { derived.stale = true; }
  // The derived texts, made again from the inputs that changed since the last call.
  const Derived& folderTexts();

  // ---- manifest and state ----
  std::string repoDir() const;
  // Writes state (or s) to stateFile now, on the calling thread; never the UI thread, since a state save
  // may wait for a reader of the file (up to 2 s on Windows) or for a slow disk.
  void save();
  void save(const State& s);
  // Saves are numbered in the order they were asked for (saveTicket, any thread) and written in
  // that order: a save whose number is below one already written is dropped, so that a task that
  // writes late never puts an older state over a newer one.
  uint64_t saveTicket() { return ++savesAsked; }
  void save(const State& s, uint64_t ticket);
  std::atomic<uint64_t> savesAsked{0};
  std::mutex saveMu;         // held while a save writes
  uint64_t savesWritten = 0;  // saveMu: the number of the last save written

  // ---- build driver and output (serial: the number of the build a task serves; see gen) ----
  void build();
  // The result code of a build: the setup's exit code (a Windows status may exceed int), or
  // buildFailed, or buildStopped.
  int64_t runBuild(const BuildJob& job, File* log);
  void finish(int64_t code, File* log, const BuildJob& job);
  void cancel();
  // Back to the start screen (the done screen's "Rebuild", the fail screen's "Back").
  void showStart();
  // Waits until no older build task is live (a stopped build winding down), showing so in the
  // step text; false when build serial itself is stopped meanwhile. Called by the task with
  // run.mu held.
  bool awaitTurn(std::unique_lock<std::mutex>& lock, uint64_t serial);
  // Opens build job's log in the logs folder (made as needed) and writes its first lines and its
  // header (app/loghead.h); sets logPath. No log (null) when it cannot be opened: the build goes on without one. On the task.
  std::unique_ptr<File> openBuildLog(const BuildJob& job);
  // The update-check task's body: asks the code host and stores the notice's tag and page.
  void checkUpdate();
  // Starts the update-check task on a thread of its own; the App must outlive it. The task waits
  // until the first frame is on the screen (at most 10 seconds), so that loading the HTTP
  // library and connecting do not compete with the window's start for the processor.
  void startUpdateCheck();

  // ---- folders, launchers, shortcuts ----
  // The folder dialog; none (when set) runs on the UI thread when no dialog program is installed.
  // refuse (when set) runs on the dialog's own task with the chosen folder, where it may read the
  // file system: a text it returns becomes the notice (msg) instead of then running.
  void pickFolder(const std::string& title, std::function<void(std::string)> then, Action none = nullptr,
                  std::function<std::string(const std::string&)> refuse = nullptr);
  void chooseGame();
  void chooseRoot();
  // What choosing folder p in "Choose folder…" does, once a background task has checked it (the
  // answer comes through the action queue): the game when isGame holds ("Chosen by you"), else the notice
  // that names the files. A path that is not UTF-8 is refused at once with badNameNotice.
  void takeGame(const std::string& p);
  // Files and folders dropped on the start screen, checked on a background task: the first that
  // is the game folder, or a file in it, is taken as by takeGame; when none is, the notice for the
  // first (badNameNotice when a game folder was passed over for its name).
  void dropGame(const std::vector<std::string>& paths);
  // The background check behind takeGame and dropGame (dropped: a path may be a file in the
  // folder).
  void offer(std::vector<std::string> paths, bool dropped);
  // The check of one offer on its background task (offering is set until its answer arrives).
  void checkOffer(Offer offered);
  // The launchers in the build folder (repoDir), or in dir, listed on the calling thread (tests;
  // the window lists them on a task: relist).
  void findLaunchers() { findLaunchers(repoDir()); }
  void findLaunchers(const std::string& dir);
  // UI: the launchers of repoDir listed on a background task; they replace launchers when the
  // answer arrives, unless a newer listing was asked for meanwhile.
  void relist();
  void play(const std::string& p);
  void desktop();
  // The launchers into Steam's library with their artwork, on a task (app/steam.h); the notice
  // says what came of it.
  void addToSteam();

  // ---- the screens ----
  // The screen that shown names, drawn from views of the record and of shown (the frame's copy of
  // the build run), under no lock. draw calls it between the header and the notice.
  void drawScreen(Frame& dst, const BuildView& shown);
};

// Start-up: manifest, accent, fonts, VOSTREL, the state's path and defaults (the saved state itself,
// the game folder and an earlier build's launchers are read by scan, beside the window).
Result<std::unique_ptr<App>> newApp();
// Applies the manifest's accent (the default when it does not parse).
void applyAccent(App& a);
// Loads the state file into r.state over the defaults (root = home/recomp).
void loadState(PlayerRecord& r);
