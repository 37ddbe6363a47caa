// The App in a real window of the test process, and the test's jobs run on the window's thread:
// what a test that drives the window from outside uses to act there (SDL's calls) and to read the
// App without a lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "gfx/window.h"

// The App in the window, and the test's jobs run on the window's thread at the start of each
// tick, before the App's: there SDL may be called and the App read without any lock of ours.
class Driven : public WindowClient {
 public:
  explicit Driven(App& a) : a_(a) {}
  void layout(int w, int h, double s, int* sw, int* sh) override { a_.layout(w, h, s, sw, sh); }
  bool tick(const Input& in) override {
    std::vector<std::function<void()>> todo;
    {
      std::lock_guard<std::mutex> lock(mu_);
      todo.swap(jobs_);
    }
    ticks++;
    pad = in.pad;
    pressedSeen |= in.pad.pressed;
    if (ticks >= watchFrom) heldSince |= in.pad.held;
    for (auto& j : todo) j();
    return a_.tick(in) && !stop;
  }
  void draw(Frame& f) override { a_.draw(f); }
  bool hand() const override { return a_.hand(); }

  // Runs f on the window's thread at a tick to come, before the App's tick of it, and returns its
  // result; none when the window did not get to it within 30 s (it has ended, or hangs).
  template <class F>
  auto onWindow(F f) -> std::optional<decltype(f())> {
    using R = decltype(f());
    auto done = std::make_shared<std::promise<R>>();
    std::future<R> got = done->get_future();
    {
      std::lock_guard<std::mutex> lock(mu_);
      jobs_.push_back([done, f] { done->set_value(f()); });
    }
    if (got.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return std::nullopt;
    return got.get();
  }

  // What the App shows, read on the window's thread; "(no answer)" and Screen::none when the
  // window did not get to it.
  std::string focus() { return onWindow([this] { return a_.paint.focus.text(); }).value_or("(no answer)"); }
  Screen screen() {
    return onWindow([this] {
             std::lock_guard<std::mutex> lock(a_.run.mu);
             return a_.run.screen;
           })
        .value_or(Screen::none);
  }
  // Waits until at least n more ticks have run and at least d has passed (longer than any
  // repeat of a held direction); false when the window stopped ticking.
  bool waitTicks(uint64_t n, std::chrono::milliseconds d) {
    const auto from = std::chrono::steady_clock::now();
    const uint64_t at = onWindow([this] { return ticks; }).value_or(0);
    while (std::chrono::steady_clock::now() - from < d) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (;;) {
      std::optional<uint64_t> now = onWindow([this] { return ticks; });
      if (!now) return false;
      if (*now >= at + n) return true;
    }
  }

  std::atomic<bool> stop{false};
  // The window's thread only (jobs read them): ticks so far, the last tick's pads, the presses
  // seen, and what was held from tick watchFrom on.
  uint64_t ticks = 0;
  PadInput pad;
  uint8_t pressedSeen = 0;
  uint64_t watchFrom = UINT64_MAX;
  uint8_t heldSince = 0;

 private:
  App& a_;
  std::mutex mu_;
  std::vector<std::function<void()>> jobs_;
};
