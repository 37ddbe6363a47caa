// The update-check task: one request beside the frame loop, its two results stored under mu.
#include <thread>

#include "app/app.h"
#include "config.h"
#include "core/update.h"
#include "platform/crash.h"

void App::startUpdateCheck() {
  // Never joined: the process may end while the request is under way.
  std::thread([this] {
    ThreadGuard tg;
    {
      std::unique_lock<std::mutex> lock(mu);
      shownCv.wait_for(lock, std::chrono::seconds(10), [this] { return shown; });
    }
    checkUpdate();
  }).detach();
}

void App::checkUpdate() {
  // The manifest never changes after start-up, so it is read without the lock; mu is held only
  // for the two stores, never across the request.
  auto [tag, url] = latest(manifest.Repo, version);
  std::lock_guard<std::mutex> lock(mu);
  newTag = tag;
  newURL = url;
}
