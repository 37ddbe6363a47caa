// Tests of background tasks: one lasting App for them, and running what they queued for the UI
// thread (App::later), as a tick would.
#pragma once

#include <mutex>
#include <vector>

#include "app/app.h"
#include "support/proc.h"

// One App for the tasks that run on their own thread: never freed, so it outlives them whatever
// the timing. Static: each test file has its own, as its tests share it.
static inline App& shared() {
  static App* a = new App;
  return *a;
}

// Waits until a background task has queued anything, then runs the whole queue in order; false
// when nothing was queued in time.
inline bool runQueued(App& a) {
  bool any = eventually([&] {
    std::lock_guard<std::mutex> lock(a.actions.mu);
    return !a.actions.later.empty();
  });
  std::vector<Action> todo;
  {
    std::lock_guard<std::mutex> lock(a.actions.mu);
    todo.swap(a.actions.later);
  }
  for (Action& f : todo) f();
  return any;
}

// Runs what background tasks have queued so far, in order, as a tick would.
inline void runLater(App& a) {
  std::vector<Action> todo;
  {
    std::lock_guard<std::mutex> lock(a.actions.mu);
    todo.swap(a.actions.later);
  }
  for (Action& f : todo) f();
}

// Checks state.Game as the window would (checkGame) and applies the answer, with those of any
// check under way before it; false when no answer came in time.
inline bool settleGame(App& a) {
  a.checkGame();
  return eventually([&] {
    runLater(a);
    return !a.checking;
  });
}
