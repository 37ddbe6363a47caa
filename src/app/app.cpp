// The application record's spine: start-up (newApp), Layout, the tick (Update) with its pending
// actions and click dispatch, and the state's build folder and saving.
#include "app/app.h"

#include <cmath>
#include <thread>

#include "app/column.h"
#include "core/log.h"
#include "core/path.h"
#include "platform/crash.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "term/term.h"

App::App() = default;
App::~App() = default;

void applyAccent(App& a) {
  a.accent = defaultAccent;
  if (auto c = parseAccent(a.m.Accent)) a.accent = *c;
}

void loadState(App& a) {
  a.stPath = statePath(a.m.name());
  a.st = state{};
  a.st.Root = join({home(), "recomp"});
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
  loadState(*a);

  if (a->m.isGame(a->st.Game)) {
    a->found = "The folder you chose before";
  } else if (std::string g = join({a->repoDir(), "game"}); a->m.isGame(g)) {
    a->st.Game = g;
    a->found = "Already in the build folder";
  } else {
    // Not found yet: the search through the registry, Steam and the discs may block on a dead
    // network or FUSE mount, so it runs on a background task once the window is up (scan).
    a->st.Game.clear();
    a->found.clear();
  }

  a->findLaunchers();
  if (!a->launchers.empty()) a->scr = doneScreen;
  return a;
}

std::string App::repoDir() const { return join({st.Root, m.name()}); }

void App::save() {
  (void)makeDirs(dir(stPath), 0755);
  // Written beside the old file and renamed over it: a crash or a full disk never leaves a
  // truncated state behind. Failures stay silent.
  (void)replaceFile(stPath, encodeState(st), 0644);
}

void App::scan() {
  if (m.isGame(st.Game)) return;
  // The task works on its own copy of the manifest.
  std::thread([this, mm = m] {
    ThreadGuard tg;
    auto [dir, how] = mm.findGame();
    if (dir.empty()) return;
    queue([this, dir = dir, how = how] {
      if (m.isGame(st.Game)) return;  // chosen or dropped meanwhile: the user's choice stands
      st.Game = dir;
      found = how;
      if (buildOnFind) {
        buildOnFind = false;
        int s;
        {
          std::lock_guard<std::mutex> lock(mu);
          s = scr;
        }
        if (s != workScreen) build();
      }
    });
  }).detach();
}

void App::queue(Action a) {
  std::lock_guard<std::mutex> lock(mu);
  later.push_back(std::move(a));
}

void App::Layout(int w, int h, double scale, int* sw, int* sh) {
  k = scale > 0 ? scale : 1;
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
  {
    std::lock_guard<std::mutex> lock(mu);
    todo.swap(later);
  }
  for (Action& a : todo) a();

  if (!shots.empty()) shotScene();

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
    int s;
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
