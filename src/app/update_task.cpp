// The update-check task: one request beside the frame loop, its two results stored in the update notice.
#include "app/app.h"
#include "config.h"
#include "core/update.h"
#include "platform/crash.h"
#include "platform/task.h"

void App::startUpdateCheck() {
  // Never joined: the process may end while the request is under way.
  startTask([this] {
    ThreadGuard tg;
    {
      std::unique_lock<std::mutex> lock(update.mu);
      update.shownCv.wait_for(lock, std::chrono::seconds(10), [this] { return update.shown; });
    }
    checkUpdate();
  });
}

void App::checkUpdate() {
  // The manifest never changes after start-up, so it is read without the lock; the notice's lock
  // is held only for the two stores, never across the request.
  auto [tag, url] = latest(manifest.Repo, version);
  std::lock_guard<std::mutex> lock(update.mu);
  update.tag = tag;
  update.url = url;
}
