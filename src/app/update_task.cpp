// The update-check task: one request beside the frame loop, its two results stored under mu.
#include "app/app.h"
#include "config.h"
#include "core/update.h"

void App::checkUpdate() {
  // The manifest never changes after start-up, so it is read without the lock; mu is held only
  // for the two stores, never across the request.
  auto [tag, url] = latest(m.Repo, version);
  std::lock_guard<std::mutex> lock(mu);
  newTag = tag;
  newURL = url;
}
