// Two small parts of the application record, each with its own lock: the queue of actions that
// background tasks hand to the UI thread, and the update notice with the first frame's signal.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using Action = std::function<void()>;

// Actions for the UI thread, run in queue order at the start of the next tick.
class ActionQueue {
 public:
  // Any thread; may be called with the build run's lock held (never the other way round).
  void post(Action a) {
    std::lock_guard<std::mutex> lock(mu);
    later.push_back(std::move(a));
  }
  // The UI thread: every action queued so far, the queue left empty.
  std::vector<Action> take() {
    std::vector<Action> todo;
    std::lock_guard<std::mutex> lock(mu);
    todo.swap(later);
    return todo;
  }

  std::mutex mu;
  std::vector<Action> later;  // mu
};

// The release the update check found, and whether the first frame is on the screen (the check
// waits for that, so that it does not compete with the window's start).
struct UpdateNotice {
  std::mutex mu;
  std::string tag;  // mu: the newer release's tag; "" for none
  std::string url;  // mu: its page
  bool shown = false;  // mu: set at the tick after the first draw
  std::condition_variable shownCv;
};
