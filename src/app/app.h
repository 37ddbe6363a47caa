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
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/color.h"
#include "core/error.h"
#include "app/output.h"
#include "core/manifest.h"
#include "gfx/fallback.h"
#include "gfx/font.h"
#include "gfx/frame.h"
#include "gfx/window.h"

class File;

enum screen : int { startScreen = 0, workScreen = 1, doneScreen = 2, failScreen = 3 };

using Action = std::function<void()>;

// A button's identity, which the keyboard focus holds: what it does, never its label (labels can
// repeat) nor its place in the frame (a button that appears above it shifts every place). A fixed
// button's is a short name ("build", "desktop"); a play button's is its launcher's path, shared
// with what the done screen derives from the launchers and compared by that sharing, never by its
// text: a path may be megabytes, and the focus is compared with every button of every frame.
class ButtonId {
 public:
  ButtonId() = default;
  ButtonId(const char* name) : name_(name) {}
  ButtonId(std::string name) : name_(std::move(name)) {}
  explicit ButtonId(std::shared_ptr<const std::string> path) : path_(std::move(path)) {}

  bool empty() const { return !path_ && name_.empty(); }
  void clear() { *this = ButtonId(); }
  // The name, or the launcher's path.
  const std::string& text() const { return path_ ? *path_ : name_; }
  const std::shared_ptr<const std::string>& path() const { return path_; }

  friend bool operator==(const ButtonId& a, const ButtonId& b) {
    return a.path_ == b.path_ && (a.path_ || a.name_ == b.name_);
  }
  // By text, for what is not drawn every frame (tests, a launcher looked up by its path).
  friend bool operator==(const ButtonId& a, const std::string& b) { return a.text() == b; }
  friend bool operator==(const ButtonId& a, const char* b) { return a.text() == b; }
  friend std::ostream& operator<<(std::ostream& o, const ButtonId& id) { return o << id.text(); }

 private:
  std::string name_;
  std::shared_ptr<const std::string> path_;
};

// A clickable rectangle in whole logical pixels (min inclusive, max exclusive) and its action.
// The keyboard reads the two marks: Return with no button focused runs the frame's first
// primary button; Escape runs the one marked escape.
struct hit {
  struct Rect {
    int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool has(int64_t x, int64_t y) const { return minX <= x && x < maxX && minY <= y && y < maxY; }
  } r;
  Action fn;
  bool primary = false;
  bool escape = false;
  ButtonId id = {};
  // For a button that scrolls: brings it into view; run when it takes the focus.
  Action show = nullptr;
};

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
// while it runs is for the next build, and the task never reads st or m.
struct BuildJob {
  uint64_t g = 0;                 // the build's number (App::gen)
  std::string root;               // the build root
  std::string game;               // the game folder
  std::string dir;                // the build folder (repoDir)
  std::vector<source> sources;    // the game repository at commit first, then the manifest's
  std::vector<std::string> cmd;   // the setup command, "{game}" filled in; empty when there is none
  std::string refused;            // why the setup must not run with these folders; "" when it may
  std::string noSetup;            // why no build can run on this system (manifest::noSetup); "" when one can
  std::string logName;            // the build log's file name in the logs folder
  std::string logHead;            // the build log's first lines
  state saved;                    // the state as the build starts, saved by the task first
  uint64_t saveTicket = 0;        // its place among the saves (App::saveTicket)
  std::chrono::system_clock::time_point began;
  // Set when the build is stopped (or a newer one starts): a download or an unpacking under way
  // ends at once.
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);

  // Every folder the build writes into: the build root first (the check that it can be written
  // leaves a file there for a moment), then each source's folder (the build folder first), then
  // the logs folder. What must never be the game folder or inside it.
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
  std::mutex mu_;  // taken before App::mu, never after it
  App* app_;
};

// What the screens show of the folders and the launchers, made from the state when it has changed
// (never per frame: a state file may hold paths of megabytes). The inputs are kept to tell whether
// they changed.
struct Derived {
  bool stale = true;  // inputs may have changed since they were last compared
  double k = 0;
  uint64_t fonts = 0;  // the system fonts' generation the texts were fitted with
  std::string root, game, done, name;  // st.Root, st.Game, doneDir and the manifest's name, as last seen
  std::string gameText;   // st.Game fitted for the start screen
  std::string buildText;  // repoDir fitted for the start screen
  std::string doneText;   // "Built in " and doneDir, fitted for the done screen
  std::vector<std::string> launchers;  // launchers, as last seen
  std::vector<std::string> playLabels;  // "Play …" for each launcher
  // Each launcher's path for its play button's action and identity, shared so that binding it at
  // every frame copies no path. A path that stays among the launchers when they are listed again
  // keeps its object, and with it the keyboard focus.
  std::vector<std::shared_ptr<const std::string>> plays;
};

class App : public Game {
 public:
  App();
  ~App() override;

  // ---- fields ("UI": start-up and the UI thread only; "mu": under mu on every thread) ----
  manifest m;          // UI, read-only after start-up
  state st;            // UI (a build works on its own copy: BuildJob)
  std::string stPath;  // UI
  Color accent = defaultAccent;
  int scr = startScreen;  // mu for build, cancel, the build task and Draw
  std::string found;      // UI
  std::string msg;        // written on the UI thread; build and cancel hold mu
  bool details = false;   // UI
  double k = 1;           // device pixels per logical pixel
  std::map<std::pair<int64_t, int>, std::unique_ptr<Face>> faces;  // UI
  std::array<FontSource, 3> srcs;                                   // UI
  // UI: the system's fonts for the characters that srcs lack, searched at their first need; null
  // (tests of the screens) draws those as the missing-glyph box.
  std::shared_ptr<FontFallback> fallback;
  int64_t frame = 0;                                                // UI
  std::vector<hit> hits;      // UI
  std::vector<hit> nextHits;  // UI
  bool hover = false;         // UI
  std::mutex mu;
  std::deque<std::string> lines{""};  // mu
  int64_t step = 0;                   // mu
  int64_t steps = 0;                  // mu
  std::string stepText;               // mu
  // mu: the step the build is in as the step line names it, without a download's figures
  // ("Getting the recomp's source: brenvik/tarnwick"): what the reason of a stop names.
  std::string stepName;
  // mu: the step each build was in when a newer one began, by build number, for the line its
  // task still writes; taken by that task's finish.
  std::map<uint64_t, std::string> stoppedIn;
  StopMarker stopMark;                // mu: the "Setup stopped:" line among lines
  std::chrono::system_clock::time_point start;  // mu
  int64_t pid = 0;                              // mu
  std::string reason;                           // mu
  std::string logPath;                          // mu: written by the build task once it opens the log
  std::string newTag;                           // mu
  std::string newURL;                           // written under mu
  std::vector<Action> later;                    // mu
  // mu: the number of the current build, raised by each build. A build task that carries
  // another number is stale: it keeps its own log but never touches the fields above.
  uint64_t gen = 0;
  // mu: the numbers of the build tasks that have not ended. A task writes the folders only when
  // its number is the lowest: a new build waits for a stopped one to wind down.
  std::set<uint64_t> live;
  // mu: the current build's stop flag (see BuildJob::stop).
  std::shared_ptr<std::atomic<bool>> halt;
  // Signalled when a build task ends or a build is stopped; waited on with mu.
  std::condition_variable wound;
  // mu: the first drawn frame is on the screen (set at the tick after the first Draw), and the
  // signal of that, which the update check waits for.
  bool shown = false;
  std::condition_variable shownCv;
  int firstFrame = 0;  // UI: 0 before the first Draw, 1 once drawn, 2 once announced as shown
  std::vector<std::string> launchers;           // UI
  std::string shots;                            // UI
  int shotN = 0;                                // UI
  int64_t shotAt = -1;                          // UI: the tick whose frame was saved last
  bool quitting = false;                        // UI
  Input in;                                     // UI: the input of the last tick
  // UI: the keyboard focus, the id of the focused button (hit::id); "" for none. Tab moves it
  // through the enabled buttons of the last frame in drawing order. Dropped whenever the screen
  // changes (focusScr: the screen it belongs to).
  ButtonId focus;
  int focusScr = -1;
  // UI: how far the done screen's play buttons are scrolled (PlayColumn), in logical pixels; back
  // to 0 whenever the screen changes.
  double doneScroll = 0;
  // UI, during Draw: while set, buttons take clicks and hover only inside this rectangle (the
  // scrolled column of play buttons, whose drawing the frame clips to it too).
  std::optional<hit::Rect> clipHits;
  // UI: -build was given before the game was known; the background search builds once it finds
  // the game.
  bool buildOnFind = false;
  // UI: the build folder of the build that the done screen shows (the one that ran, or the one
  // found at start-up); a build root chosen meanwhile is for the next build.
  std::string doneDir;

  // ---- whether st.Game holds the game (UI) ----
  // The answer of the last check of st.Game. A check's file-status calls may wait for as long as
  // a disc spins up or a dead mount answers, so the UI thread never makes them: a background task
  // does, and its answer arrives through later. Checks run at start-up (scan), for a folder that
  // is chosen or dropped (takeGame, dropGame), when the window gains focus and at most every 2 s
  // while the start screen shows (checkGame).
  bool gameOk = false;
  bool checking = false;    // a check of st.Game (or the start-up search) is under way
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
  // its answer arrives st holds the defaults.
  bool stateDue = false;
  uint64_t rootsChosen = 0;  // build roots chosen so far ("Change…"): a root chosen stands over the saved one
  uint64_t listings = 0;     // launcher listings asked for so far: only the newest one's answer is taken
  bool shortcutting = false;  // the shortcuts are being made: another click does nothing
  std::shared_ptr<Poster> poster = std::make_shared<Poster>(this);

  // UI: see Derived; folderTexts() brings it up to date.
  Derived derived;

  // ---- the spine ----
  void Layout(int w, int h, double scale, int* sw, int* sh) override;
  bool Update(const Input& in) override;
  void Draw(Frame& dst) override;
  bool hand() const override { return hover; }
  // Appends an action for the UI thread; any thread.
  void queue(Action a);
  // One key of a tick: Tab and Shift+Tab move the focus through hits, Return and Space run the
  // focused button (Return with none focused runs the first primary one), Escape runs the button
  // marked escape. False when nothing ran; true when an action ran (hits are then stale until the
  // next frame).
  bool press(Key key);
  // The start-up check on a background task: when stateDue, the saved state is read first (its
  // answer through later; a folder or root chosen meanwhile stands) and the build folder's
  // launchers are listed on a task of their own (an earlier build opens on its done screen). Then
  // the folder chosen before, else the copy in the build folder, else the search (findGame). Its answer reaches st.Game, found and gameOk through
  // later, unless a folder was chosen or dropped meanwhile. Waits up to wait for the answer to be
  // queued, so that the first frame can show it; never longer, whatever the disk does.
  void scan(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  // Checks st.Game again on a background task, unless a check is under way (then once more when
  // its answer is in); sets gameOk when the answer arrives, if st.Game is still that folder.
  void checkGame();
  // What the screens derive from the state may have changed: st, doneDir, launchers or k were
  // written outside a tick that ran an action (Update marks them after those itself).
  void restate() { derived.stale = true; }
  // The derived texts, made again from the inputs that changed since the last call.
  const Derived& folderTexts();

  // ---- manifest and state ----
  std::string repoDir() const;
  // Writes st (or s) to stPath now, on the calling thread; never the UI thread, since a state save
  // may wait for a reader of the file (up to 2 s on Windows) or for a slow disk.
  void save();
  void save(const state& s);
  // Saves are numbered in the order they were asked for (saveTicket, any thread) and written in
  // that order: a save whose number is below one already written is dropped, so that a task that
  // writes late never puts an older state over a newer one.
  uint64_t saveTicket() { return ++savesAsked; }
  void save(const state& s, uint64_t ticket);
  std::atomic<uint64_t> savesAsked{0};
  std::mutex saveMu;         // held while a save writes
  uint64_t savesWritten = 0;  // saveMu: the number of the last save written

  // ---- build driver and output (g: the number of the build a task serves; see gen) ----
  void build();
  // The result code of a build: the setup's exit code (a Windows status may exceed int), or
  // buildFailed, or buildStopped.
  int64_t runBuild(const BuildJob& job, File* log);
  void finish(int64_t code, File* log, const BuildJob& job);
  // Sets reason, unless build g is no longer the current one (g = 0: always).
  void setReason(const std::string& text, uint64_t g = 0);
  void cancel();
  // Whether build g has been stopped: the work screen is gone or a newer build has begun. Locks mu.
  bool stopped(uint64_t g);
  // Waits until no older build task is live (a stopped build winding down), showing so in the
  // step text; false when build g itself is stopped meanwhile. Called by the task with mu held.
  bool awaitTurn(std::unique_lock<std::mutex>& lock, uint64_t g);
  // Writes s to the log (carriage returns as line feeds), then takes it into lines and the
  // progress fields under mu, unless build g is no longer the current one (g = 0: always).
  void out(std::string_view s, File* log, uint64_t g = 0);
  // Sets stepText (and nothing else: no line, no log) unless build g is no longer the current one.
  void setStep(const std::string& text, uint64_t g);
  // Sets stepName, as setStep sets stepText.
  void setStepName(const std::string& name, uint64_t g);
  // Opens build job's log in the logs folder (made as needed) and writes its first lines; sets
  // logPath. No log (null) when it cannot be opened: the build goes on without one. On the task.
  std::unique_ptr<File> openBuildLog(const BuildJob& job);
  // The update-check task's body: asks the code host and stores newTag and newURL.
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
  // answer comes through later): the game when isGame holds ("Chosen by you"), else the notice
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

  // ---- drawing primitives (logical pixels × k) ----
  Face* face(double size, int kind);
  void text(Frame& dst, const std::string& s, double x, double y, double size, int kind, Color c);
  double width(const std::string& s, double size, int kind);
  std::vector<std::string> wrap(const std::string& s, double size, int kind, double w);
  std::string fit(std::string_view s, double size, int kind, double w);
  void rect(Frame& dst, double x, double y, double w, double h, Color c);
  void round(Frame& dst, double x, double y, double w, double h, double r, Color c);
  void dot(Frame& dst, double x, double y, Color c);
  void card(Frame& dst, double y, double h, const std::string& label);
  // id: the button's identity for the keyboard focus (hit::id).
  void button(Frame& dst, double x, double y, double w, double h, const std::string& label, bool primary, bool on,
              Action fn, ButtonId id);
  // Until unclip: drawing and the buttons' clicks and hover only inside the rectangle.
  void clip(Frame& dst, double x, double y, double w, double h);
  void unclip(Frame& dst);

  // ---- screens and screenshot mode ----
  void drawStart(Frame& dst);
  void drawWork(Frame& dst);
  void drawDone(Frame& dst);
  void drawFail(Frame& dst);
  void shotScene();
  void saveShot(Frame& dst);
};

// Start-up: manifest, accent, fonts, VOSTREL, the state's path and defaults (the saved state itself,
// the game folder and an earlier build's launchers are read by scan, beside the window).
Result<std::unique_ptr<App>> newApp();
// Applies the manifest's accent (the default when it does not parse).
void applyAccent(App& a);
// Loads the state file into a.st over the defaults (root = home/recomp).
void loadState(App& a);

// The palette.
inline constexpr Color bg = hex(0x10131a), panel = hex(0x1a1f2b), edge = hex(0x2a3142), ink = hex(0xe8eaf0),
                       dim = hex(0x9aa3b5), good = hex(0x4cc38a), warn = hex(0xe5b450), bad = hex(0xff6b6b);
Color lighten(Color c, int d);
// s cut down to its first and last `each` bytes (the last from a character start), for a text
// that must be copied or formatted before it is fitted: fit reads at most 16 / size characters
// per pixel of width at either end, so with 16 KiB a side it cuts the result as it would cut s
// for any width the window has and any text size from 12 up.
std::string keepEnds(std::string_view s, size_t each);
