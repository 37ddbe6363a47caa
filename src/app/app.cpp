// The application record's spine: start-up (newApp), Layout, the tick (Update) with its pending
// actions and click dispatch, and the state's build folder and saving.
#include "app/app.h"

#include <cmath>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "app/column.h"
#include "app/launchers.h"
#include "core/detect.h"
#include "core/log.h"
#include "core/path.h"
#include "platform/crash.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "term/term.h"

App::App() = default;
App::~App() { poster->cut(); }

void Poster::post(Action a) {
  std::lock_guard<std::mutex> lock(mu_);
  if (app_) app_->queue(std::move(a));
}

void Poster::cut() {
  std::lock_guard<std::mutex> lock(mu_);
  app_ = nullptr;
}

void applyAccent(App& a) {
  a.accent = defaultAccent;
  if (auto c = parseAccent(a.m.Accent)) a.accent = *c;
}

// The state before the saved one is read: the build root's default.
static state defaults() {
  state s;
  s.Root = join({home(), "recomp"});
  return s;
}

void loadState(App& a) {
  a.stPath = statePath(a.m.name());
  a.st = defaults();
  loadStateFile(a.stPath, a.st);
}

Result<std::unique_ptr<App>> newApp() {
  auto bytes = gameFS("game/launcher.json");
  if (!bytes.ok()) return bytes.error();
  auto m = loadManifest(*bytes);
  if (!m.ok()) return Error::wrap("launcher.json: ", m.error());

  auto a = std::make_unique<App>();
  a->m = std::move(*m);
  applyAccent(*a);

  for (int kind = 0; kind < 3; kind++) {
    auto src = builtinFont(kind);
    if (!src.ok()) return src.error();
    a->srcs[size_t(kind)] = *src;
  }
  // Nothing is searched or read until a character that the fonts above lack is met.
  a->fallback = std::make_shared<FontFallback>();

  (void)setEnv("VOSTREL", "1");
  // The saved state, the launchers of an earlier build and where the game is are all read by the
  // start-up check (scan) once the window is up: the state's folders may sit on a disc, a stick or
  // a network share whose first answer takes seconds, or on a dead mount that never answers, and
  // the window must open all the same.
  a->stPath = statePath(a->m.name());
  a->st = defaults();
  a->stateDue = true;
  return a;
}

std::string App::repoDir() const { return join({st.Root, m.name()}); }

void App::save() { save(st); }

void App::save(const state& s) { save(s, saveTicket()); }

void App::save(const state& s, uint64_t ticket) {
  std::lock_guard<std::mutex> lock(saveMu);
  if (ticket < savesWritten) return;  // a newer state is on the disk already
  savesWritten = ticket;
  (void)makeDirs(dir(stPath), 0755);
  // Written beside the old file and renamed over it: a crash or a full disk never leaves a
  // truncated state behind. Failures stay silent.
  (void)replaceFile(stPath, encodeState(s), 0644);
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
  std::thread([this, post = poster, told, mm = m, load = stateDue, path = stPath, st0 = st, offered = offers,
               chosen = rootsChosen, listed = listings] {
    ThreadGuard tg;
    state s = st0;
    if (load) {
      loadStateFile(path, s);
      post->post([this, s, offered, chosen] {
        stateDue = false;
        state kept = st;
        st = s;
        // A folder chosen or dropped before the saved state was read stands over the saved one.
        if (offers != offered) st.Game = kept.Game;
        if (rootsChosen != chosen) st.Root = kept.Root;
      });
      told();
      // The launchers of an earlier build, on a task of their own: a build root on a dead mount
      // must not keep the game from being found.
      std::thread([this, post, told, mm, s, chosen, listed] {
        ThreadGuard tg;
        std::string dir = join({s.Root, mm.name()});
        std::vector<std::string> found = launchersIn(mm, dir);
        post->post([this, dir, found = std::move(found), chosen, listed] {
          // A root chosen since, or a listing asked for since, has the newer answer.
          if (rootsChosen != chosen || listings != listed || found.empty()) return;
          launchers = found;
          std::lock_guard<std::mutex> lock(mu);
          // Opened on an earlier build: its done screen, unless a build has started meanwhile.
          if (scr == startScreen) {
            scr = doneScreen;
            doneDir = dir;
          }
        });
        told();
      }).detach();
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
      if (offers == offered && st.Game == saved) {
        // A saved folder that no longer holds the game is replaced, possibly by nothing.
        st.Game = dir;
        found = how;
        gameOk = !dir.empty();
        if (buildOnFind) {
          buildOnFind = false;
          int s;
          {
            std::lock_guard<std::mutex> lock(mu);
            s = scr;
          }
          if (gameOk && s != workScreen) build();
        }
      }
      if (checkAgain) checkGame();
    });
    told();
  }).detach();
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
  if (st.Game.empty()) {
    gameOk = false;  // never the game, and nothing to ask the disk
    return;
  }
  checking = true;
  std::thread([this, post = poster, mm = m, dir = st.Game] {
    ThreadGuard tg;
    bool holds = mm.isGame(dir);
    post->post([this, dir, holds] {
      checking = false;
      if (st.Game == dir) gameOk = holds;
      else checkAgain = true;  // changed meanwhile: that folder's answer is still to come
      if (checkAgain) checkGame();
    });
  }).detach();
}

const Derived& App::folderTexts() {
  Derived& d = derived;
  // System fonts loaded since the texts were fitted measure the characters that were boxes.
  const uint64_t fonts = fallback ? fallback->generation() : 0;
  if (!d.stale && d.fonts == fonts) return d;
  d.stale = false;
  // Compared first, since most ticks that ran an action changed none of them: a comparison is
  // cheaper than a join and a fit of paths of megabytes.
  bool scaled = d.k != k || d.fonts != fonts;
  d.k = k;
  d.fonts = fonts;
  std::string name = m.name();
  if (scaled || d.root != st.Root || d.name != name) {
    d.root = st.Root;
    d.name = name;
    d.buildText = fit(repoDir(), 13, 2, 600);
  }
  if (scaled || d.game != st.Game) {
    d.game = st.Game;
    d.gameText = fit(st.Game, 13, 2, 600);
  }
  if (scaled || d.done != doneDir) {
    d.done = doneDir;
    // Only the ends of a long folder can show; fit reads no more of them than this keeps.
    d.doneText = fit("Built in " + keepEnds(doneDir, 16384), 14, 0, 828);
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
    d.launchers = launchers;
  }
  return d;
}

void App::queue(Action a) {
  std::lock_guard<std::mutex> lock(mu);
  later.push_back(std::move(a));
}

void App::Layout(int w, int h, double scale, int* sw, int* sh) {
  k = scale > 0 ? scale : 1;
  restate();  // the fitted texts depend on the scale
  *sw = int(double(w) * k);
  *sh = int(double(h) * k);
}

bool App::Update(const Input& input) {
  in = input;
  frame++;
  // The loop presents each frame right after Draw: by this tick the first one is on the screen.
  if (firstFrame == 1) {
    firstFrame = 2;
    {
      std::lock_guard<std::mutex> lock(mu);
      shown = true;
    }
    shownCv.notify_all();
  }
  if (input.close || quitting) {
    int64_t p;
    {
      std::lock_guard<std::mutex> lock(mu);
      p = pid;
    }
    if (p != 0) term::Kill(p);
    return false;
  }

  std::vector<Action> todo;
  int s;
  {
    std::lock_guard<std::mutex> lock(mu);
    todo.swap(later);
    s = scr;
  }
  for (Action& a : todo) a();

  if (!shots.empty()) {
    shotScene();
  } else if (input.focused || (s == startScreen && std::chrono::steady_clock::now() >= checkDue)) {
    // The game folder may have come or gone meanwhile: a disc put in, a share reconnected.
    checkGame();
  }

  hits = nextHits;
  bool acted = false;
  if (input.click) {
    int64_t cx = int64_t(double(input.x) / k);
    int64_t cy = int64_t(double(input.y) / k);
    for (const hit& h : hits) {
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
  // may be gone (a second Return must not start a second build).
  for (Key key : input.keys) {
    if (acted) break;
    acted = press(key);
  }

  if (!input.drops.empty() || input.wheel != 0) {
    {
      std::lock_guard<std::mutex> lock(mu);
      s = scr;
    }
    if (s == startScreen && !input.drops.empty()) dropGame(input.drops);
    // The wheel scrolls the done screen's play buttons, wherever the cursor is: nothing else scrolls.
    if (s == doneScreen && input.wheel != 0) {
      PlayColumn col{launchers.size()};
      doneScroll = col.clamp(col.clamp(doneScroll) - input.wheel * PlayColumn::notch);
    }
  }
  // The state and what the screens derive from it change only in actions (and the screenshot
  // mode's scenes).
  if (!todo.empty() || acted || !input.drops.empty() || !shots.empty()) restate();
  return true;
}

bool App::press(Key key) {
  int n = int(hits.size());
  // The focused button's place in this frame; -1 when none is focused or it is not in the frame.
  int at = -1;
  for (int i = 0; i < n && !focus.empty(); i++) {
    if (hits[size_t(i)].id == focus) {
      at = i;
      break;
    }
  }
  auto run = [&](const hit& h) {
    Action fn = h.fn;  // a copy, as for a click
    fn();
    return true;
  };
  auto take = [&](int i) {
    if (i < 0) {
      focus.clear();
      return false;
    }
    const hit& h = hits[size_t(i)];
    focus = h.id;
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
      if (at >= 0) return run(hits[size_t(at)]);
      return false;
    case Key::Enter:
      if (at >= 0) return run(hits[size_t(at)]);
      // A focused button that left the frame (disabled, or gone with its screen) runs nothing.
      if (!focus.empty()) return false;
      // The screen's main button: "Build my recomp", the first play button, "Try again"; the
      // work screen has none.
      for (const hit& h : hits)
        if (h.primary) return run(h);
      return false;
    case Key::Escape:
      for (const hit& h : hits)
        if (h.escape) return run(h);
      return false;
  }
  return false;
}
