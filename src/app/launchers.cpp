// Launchers and play: listing the launchers of a build, labelling them, starting one, and
// opening files, folders and pages with the system's handler.
#include "app/launchers.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "app/app.h"
#include "app/open.h"
#include "base/path.h"
#include "core/lower.h"
#include "core/match.h"
#include "platform/crash.h"
#include "platform/task.h"

static bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string playLabel(const std::string& p) {
  std::string name = base(p);
  std::string e = ext(p);
  if (!e.empty() && name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
    name.resize(name.size() - e.size());
  static constexpr std::string_view tag = "(recomp)";
  if (name.size() >= tag.size() && name.compare(name.size() - tag.size(), tag.size(), tag) == 0)
    name.resize(name.size() - tag.size());
  size_t a = 0, b = name.size();
  while (a < b && blank(name[a])) a++;
  while (b > a && blank(name[b - 1])) b--;
  return "Play " + name.substr(a, b - a);
}

bool isLauncherFor(bool win, const std::string& p) {
  // The extension of the last element by the given system's separators.
  std::string last = baseFor(win, p);
  size_t dot = last.rfind('.');
  if (dot == std::string::npos) return false;
  std::string e = lower(std::string_view(last).substr(dot));
  if (win) return e == ".cmd" || e == ".lnk" || e == ".bat";
  return e == ".sh" || e == ".command";
}

std::vector<std::string> launchersIn(const Manifest& manifest, const std::string& dir) {
  std::vector<std::string> out;
  // The build folder is the player's folder name, never a pattern: only Play is matched.
  for (const std::string& p : globUnder(dir, manifest.Play))
    if (isLauncherFor(onWindows, p)) out.push_back(p);
  std::sort(out.begin(), out.end());
  return out;
}

void App::findLaunchers(const std::string& dir) { launchers = launchersIn(manifest, dir); }

void App::relist() {
  uint64_t n = ++listings;
  startTask([this, post = poster, mm = manifest, dir = repoDir(), n] {
    ThreadGuard tg;
    std::vector<std::string> found = launchersIn(mm, dir);
    post->post([this, found = std::move(found), n] {
      if (n == listings) launchers = found;
    });
  });
}

term::Cmd playCommandFor(bool win, const std::string& p) {
  term::Cmd c;
  if (win) {
    // start takes its first quoted argument as a window title: hence the empty one.
    c = term::command("cmd", {"/c", "start", "", baseFor(true, p)});
    c.cmdSafe = true;
  } else {
    c = term::command("/bin/sh", {p});
    c.hidden = false;
  }
  c.dir = dirFor(win, p);
  return c;
}

term::Cmd openCommandFor(bool win, const std::string& path) {
  if (win) return term::command("rundll32", {"url.dll,FileProtocolHandler", path});
  term::Cmd c = term::command("xdg-open", {path});
  c.hidden = false;
  return c;
}

namespace {

std::atomic<int> underWay{0};

// Counts one start from the moment it is asked for to the end of its task.
struct Start {
  Start() { underWay.fetch_add(1, std::memory_order_relaxed); }
  Start(const Start&) = delete;
  Start& operator=(const Start&) = delete;
  void done() { underWay.fetch_sub(1, std::memory_order_release); }
};

}  // namespace

int startsUnderWay() { return underWay.load(std::memory_order_acquire); }

// Starting a program looks it up on the search path and in its folder, which may sit on a slow or
// dead disk: both start on a task of their own, which then waits for the program's end to release
// it.
void App::play(const std::string& p) {
  auto start = std::make_shared<Start>();
  startTask([this, post = poster, c = playCommandFor(onWindows, p), start] {
    ThreadGuard tg;
    auto child = c.start();
    if (!child.ok()) {
      std::string why = "Could not start it: " + child.error().message();
      post->post([this, why] { msg = why; });
    } else {
      (void)child->wait();
    }
    start->done();
  });
}

void openWithSystem(const std::string& path) {
  auto start = std::make_shared<Start>();
  startTask([c = openCommandFor(onWindows, path), start] {
    ThreadGuard tg;
    auto child = c.start();
    if (child.ok()) (void)child->wait();
    start->done();
  });
}
