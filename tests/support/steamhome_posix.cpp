// A fake Steam on Linux: a home folder of its own holding .local/share/Steam and .steam.
#include "support/steamhome.h"

#include <optional>

#include "base/path.h"
#include "platform/fs.h"
#include "support/proc.h"
#include "support/tmp.h"

// Redirects HOME into the test's folder, so that a search starting from HOME meets the
// installation made there. Saved holds that redirection, and the other methods build their paths
// from its home or from root_.
struct FakeSteam::Saved {
  std::string home;
  ScopedEnv env;
  Saved(const std::string& h) : home(h), env("HOME", h) {}
};

FakeSteam::FakeSteam(const std::string& folder) {
  std::string home = join({folder, "home"});
  (void)makeDirs(home);
  saved_ = std::make_unique<Saved>(home);
  root_ = join({home, ".local", "share", "Steam"});
  (void)makeDirs(root_);
}

// Defaulted here because unique_ptr can delete Saved only where its type is complete.
FakeSteam::~FakeSteam() = default;

std::string FakeSteam::config(const std::string& account) const { return join({root_, "userdata", account, "config"}); }

void FakeSteam::runningAs(int64_t pid) { put(join({saved_->home, ".steam", "steam.pid"}), std::to_string(pid) + "\n"); }

void FakeSteam::uninstall() { removeAll(root_); }
