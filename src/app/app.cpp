// The application record's spine: start-up (newApp), layout, the tick (tick) with its pending
// actions and click dispatch, and the state's build folder and saving.
#include "app/app.h"

#include <cmath>
#include <tuple>
#include <unordered_map>

#include "ui/column.h"
#include "ui/screens.h"
#include "app/launchers.h"
#include "base/path.h"
#include "core/detect.h"
#include "core/log.h"
#include "core/steam.h"
#include "platform/crash.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "platform/task.h"
#include "term/term.h"

App::App() = default;
App::~App() {
  poster->cut();
  if (copy.progress) copy.progress->stop = true;  // its task ends at its next read
}

void Poster::post(Action a) {
  std::lock_guard<std::mutex> lock(mu_);
  if (app_) app_->queue(std::move(a));
}

void Poster::cut() {
  std::lock_guard<std::mutex> lock(mu_);
  app_ = nullptr;
}

void applyAccent(App& a) {
  a.paint.accent = defaultAccent;
  if (auto c = parseAccent(a.manifest.Accent)) a.paint.accent = *c;
}

// The state before the saved one is read: the build root's default.
static State defaults() {
  State s;
  s.Root = join({home(), "recomp"});
  return s;
}

void loadState(PlayerRecord& r) {
  r.stateFile = statePath(r.manifest.name());
  r.state = defaults();
  loadStateFile(r.stateFile, r.state);
}

Result<std::unique_ptr<App>> newApp() {
  auto bytes = gameFS("game/launcher.json");
  if (!bytes.ok()) return bytes.error();
  auto manifest = loadManifest(*bytes);
  if (!manifest.ok()) return Error::wrap("launcher.json: ", manifest.error());

  auto a = std::make_unique<App>();
  a->manifest = std::move(*manifest);
  applyAccent(*a);

  for (int kind = 0; kind < 3; kind++) {
    auto src = builtinFont(kind);
    if (!src.ok()) return src.error();
    a->paint.fontSources[size_t(kind)] = *src;
  }
  // Nothing is searched or read until a character that the fonts above lack is met.
  a->paint.fallback = std::make_shared<FontFallback>();

  (void)setEnv("VOSTREL", "1");
  // The saved state, the launchers of an earlier build and where the game is are all read by the
  // start-up check (scan) once the window is up: the state's folders may sit on a disc, a stick or
  // a network share whose first answer takes seconds, or on a dead mount that never answers, and
  // the window must open all the same.
  a->stateFile = statePath(a->manifest.name());
  a->state = defaults();
  a->stateDue = true;
  return a;
}

std::string App::repoDir() const { return join({state.Root, manifest.name()}); }

void App::save() { save(state); }

void App::save(const State& s) { save(s, saveTicket()); }

void App::save(const State& s, uint64_t ticket) {
  std::lock_guard<std::mutex> lock(saveMu);
  if (ticket < savesWritten) return;  // a newer state is on the disk already
  savesWritten = ticket;
  (void)makeDirs(dir(stateFile), 0755);
  // Written beside the old file and renamed over it: a crash or a full disk never leaves a
  // truncated state behind. Failures stay silent.
  (void)replaceFile(stateFile, encodeState(s), 0644);
}

void App::scan(std::chrono::milliseconds wait) {
  checking = true;
  checkDue = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // The task works on copies: the App may be gone before a dead mount answers. It queues one
  // answer, or three when the state is still to be read: the state, the launchers, the game.
  struct Queued {
    std::mutex mu;
    std::condition_variable cv;
    int left = 0;
  };
  auto queued = std::make_shared<Queued>();
  queued->left = stateDue ? 3 : 1;
  auto told = [queued] {
    {
      std::lock_guard<std::mutex> lock(queued->mu);
      queued->left--;
    }
    queued->cv.notify_all();
  };
  startTask([this, post = poster, told, mm = manifest, load = stateDue, path = stateFile, st0 = state, offered = offers,
               chosen = rootsChosen, listed = listings] {
    ThreadGuard tg;
    State s = st0;
    if (load) {
      loadStateFile(path, s);
      post->post([this, s, offered, chosen] {
        stateDue = false;
        State kept = state;
        state = s;
        // A folder chosen or dropped before the saved state was read stands over the saved one.
        if (offers != offered) state.Game = kept.Game;
        if (rootsChosen != chosen) state.Root = kept.Root;
      });
      told();
      // The launchers of an earlier build, on a task of their own: a build root on a dead mount
      // must not keep the game from being found.
      startTask([this, post, told, mm, s, chosen, listed] {
        ThreadGuard tg;
        std::string dir = join({s.Root, mm.name()});
        std::vector<std::string> found = launchersIn(mm, dir);
        // The done screen of an earlier build offers "Add to Steam" where Steam is installed.
        const bool steam = !found.empty() && steamOffered();
        post->post([this, dir, found = std::move(found), chosen, listed, steam] {
          // A root chosen since, or a listing asked for since, has the newer answer.
          if (rootsChosen != chosen || listings != listed || found.empty()) return;
          launchers = found;
          steamShown = steam;
          std::lock_guard<std::mutex> lock(run.mu);
          // Opened on an earlier build: its done screen, unless a build has started meanwhile.
          if (run.screen == Screen::start) {
            run.screen = Screen::done;
            doneDir = dir;
          }
        });
        told();
      });
    }
    const std::string saved = s.Game, copy = join({s.Root, mm.name(), "game"});
    std::string dir, how;
    if (foundGame(mm, saved)) {
      dir = saved;
      how = "The folder you chose before";
    } else if (foundGame(mm, copy)) {
      dir = copy;
      how = "Already in the build folder";
    } else {
      std::tie(dir, how) = mm.findGame();
    }
    post->post([this, saved, dir, how, offered] {
      checking = false;
      // A folder chosen or dropped meanwhile stands; so does one set some other way.
      if (offers == offered && state.Game == saved) {
        // A saved folder that no longer holds the game is replaced, possibly by nothing.
        state.Game = dir;
        found = how;
        gameOk = !dir.empty();
        checkCopy();
        if (buildOnFind) {
          buildOnFind = false;
          Screen s;
          {
            std::lock_guard<std::mutex> lock(run.mu);
            s = run.screen;
          }
          if (gameOk && s != Screen::work) build();
        }
      }
      if (checkAgain) checkGame();
    });
    told();
  });
  std::unique_lock<std::mutex> lock(queued->mu);
  queued->cv.wait_for(lock, wait, [&] { return queued->left <= 0; });
}

void App::checkGame() {
  checkDue = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  if (checking) {
    checkAgain = true;
    return;
  }
  checkAgain = false;
  if (state.Game.empty()) {
    gameOk = false;  // never the game, and nothing to ask the disk
    return;
  }
  checking = true;
  startTask([this, post = poster, mm = manifest, dir = state.Game] {
    ThreadGuard tg;
    bool holds = mm.isGame(dir);
    post->post([this, dir, holds] {
      checking = false;
      if (state.Game == dir) {
        // A game that went (a disc taken out) and came back may be another copy now.
        if (gameOk != holds) {
          gameOk = holds;
          checkCopy();
        }
      } else {
        checkAgain = true;  // changed meanwhile: that folder's answer is still to come
      }
      if (checkAgain) checkGame();
    });
  });
}

const Derived& App::folderTexts() {
  Derived& d = derived;
  // System fonts loaded since the texts were fitted measure the characters that were boxes.
  const uint64_t fonts = paint.fallback ? paint.fallback->generation() : 0;
  if (!d.stale && d.fonts == fonts) return d;
  d.stale = false;
  // Compared first, since most ticks that ran an action changed none of them: a comparison is
  // cheaper than a join and a fit of paths of megabytes.
  bool scaled = d.scale != paint.scale || d.fonts != fonts;
  d.scale = paint.scale;
  d.fonts = fonts;
  std::string name = manifest.name();
  if (scaled || d.root != state.Root || d.name != name) {
    d.root = state.Root;
    d.name = name;
    d.buildText = paint.fit(repoDir(), 13, FontKind::mono, 600);
  }
  // With the release found once the copy's check has answered (" (English 1.1)").
  std::string shownFound = gameOk ? found + copyFound(copy) : found;
  if (scaled || d.found != shownFound) {
    d.found = std::move(shownFound);
    d.foundText = paint.fit(d.found, 17, FontKind::bold, StartView::foundWidth);
  }
  if (scaled || d.game != state.Game) {
    d.game = state.Game;
    d.gameText = paint.fit(state.Game, 13, FontKind::mono, 600);
  }
  if (scaled || d.done != doneDir) {
    d.done = doneDir;
    // Only the ends of a long folder can show; fit reads no more of them than this keeps.
    d.doneText = paint.fit("Built in " + keepEnds(doneDir, 16384), 14, FontKind::regular, contentWidth);
  }
  if (d.launchers != launchers) {
    // A path listed before keeps its object: the focus on its play button stays there.
    std::unordered_map<std::string_view, std::shared_ptr<const std::string>> before;
    for (const auto& p : d.plays) before.emplace(*p, p);
    std::vector<std::shared_ptr<const std::string>> plays;
    d.playLabels.clear();
    for (const std::string& p : launchers) {
      d.playLabels.push_back(playLabel(p));
      auto it = before.find(p);
      plays.push_back(it != before.end() ? it->second : std::make_shared<const std::string>(p));
    }
    d.plays = std::move(plays);
    d.playActions.clear();
    for (const auto& p : d.plays) d.playActions.push_back([this, p] { play(*p); });
    d.launchers = launchers;
  }
  return d;
}

void App::queue(Action a) { actions.post(std::move(a)); }

void App::layout(int w, int h, double deviceScale, int* sw, int* sh) {
  paint.scale = deviceScale > 0 ? deviceScale : 1;
  restate();  // the fitted texts depend on the scale
  *sw = int(double(w) * paint.scale);
  *sh = int(double(h) * paint.scale);
}

bool App::tick(const Input& input) {
  paint.input = input;
  paint.frame++;
  // The loop presents each frame right after draw: by this tick the first one is on the screen.
  if (firstFrame == 1) {
    firstFrame = 2;
    {
      std::lock_guard<std::mutex> lock(update.mu);
      update.shown = true;
    }
    update.shownCv.notify_all();
  }
  if (input.close || quitting) {
    int64_t p;
    {
      std::lock_guard<std::mutex> lock(run.mu);
      p = run.pid;
    }
    if (p != 0) term::killTree(p);
    return false;
  }

  std::vector<Action> todo = actions.take();
  Screen s;
  {
    std::lock_guard<std::mutex> lock(run.mu);
    s = run.screen;
  }
  for (Action& a : todo) a();

  if (watchGame && (input.focused || (s == Screen::start && std::chrono::steady_clock::now() >= checkDue))) {
    // The game folder may have come or gone meanwhile: a disc put in, a share reconnected.
    checkGame();
  }

  paint.hits = paint.nextHits;
  bool acted = false;
  if (input.click) {
    int64_t cx = int64_t(double(input.x) / paint.scale);
    int64_t cy = int64_t(double(input.y) / paint.scale);
    for (const Hit& h : paint.hits) {
      if (h.r.has(cx, cy)) {
        // A copy: the action may draw nothing but may change hits through later ticks.
        Action fn = h.fn;
        fn();
        acted = true;
        break;
      }
    }
  }
  // Keys after an action of this tick are dropped: they would act on the buttons of a frame that
  // may be gone (a second Return must not start a second build). The pads' keys come after the
  // keyboard's; their held direction is followed at every tick, acted or not.
  const std::vector<Key> padKeys = pad.keys(input.pad, input.at);
  for (const std::vector<Key>* ks : {&input.keys, &padKeys}) {
    for (Key key : *ks) {
      if (acted) break;
      acted = press(key);
    }
  }

  if (!input.drops.empty() || input.wheel != 0) {
    {
      std::lock_guard<std::mutex> lock(run.mu);
      s = run.screen;
    }
    if (s == Screen::start && !input.drops.empty()) dropGame(input.drops);
    // The wheel scrolls the done screen's play buttons, wherever the cursor is: nothing else scrolls.
    if (s == Screen::done && input.wheel != 0) {
      PlayColumn col{launchers.size()};
      doneScroll = col.clamp(col.clamp(doneScroll) - input.wheel * PlayColumn::notch);
    }
  }
  // The state and what the screens derive from it change only in actions (the screenshot
  // director marks its scenes itself).
  if (!todo.empty() || acted || !input.drops.empty()) restate();
  return true;
}

bool App::press(Key key) {
  int n = int(paint.hits.size());
  // The focused button's place in this frame; -1 when none is focused or it is not in the frame.
  int at = -1;
  for (int i = 0; i < n && !paint.focus.empty(); i++) {
    if (paint.hits[size_t(i)].id == paint.focus) {
      at = i;
      break;
    }
  }
  auto run = [&](const Hit& h) {
    Action fn = h.fn;  // a copy, as for a click
    fn();
    return true;
  };
  auto take = [&](int i) {
    if (i < 0) {
      paint.focus.clear();
      return false;
    }
    const Hit& h = paint.hits[size_t(i)];
    paint.focus = h.id;
    if (h.show) {
      Action show = h.show;
      show();
    }
    return false;
  };
  switch (key) {
    case Key::Tab: return take(n == 0 ? -1 : (at + 1) % n);
    case Key::BackTab: return take(n == 0 ? -1 : at <= 0 ? n - 1 : at - 1);
    case Key::Space:
      if (at >= 0) return run(paint.hits[size_t(at)]);
      return false;
    case Key::Enter:
      if (at >= 0) return run(paint.hits[size_t(at)]);
      // A focused button that left the frame (disabled, or gone with its screen) runs nothing.
      if (!paint.focus.empty()) return false;
      // The screen's main button: "Build my recomp", the first play button, "Try again"; the
      // work screen has none.
      for (const Hit& h : paint.hits)
        if (h.primary) return run(h);
      return false;
    case Key::Escape:
      for (const Hit& h : paint.hits)
        if (h.escape) return run(h);
      return false;
    case Key::Up:
    case Key::Down:
    case Key::Left:
    case Key::Right: {
      if (n == 0) return false;
      if (at < 0) {
        // The first move shows the ring where Return would act.
        int start = 0;
        for (int i = 0; i < n; i++) {
          if (paint.hits[size_t(i)].primary) {
            start = i;
            break;
          }
        }
        return take(start);
      }
      int to = towards(paint.hits, size_t(at), key);
      return to >= 0 ? take(to) : false;  // nothing that way: the focus stays
    }
  }
  return false;
}
