// A stand-in folder dialog for tests: the probe tool installed under the dialog's name, first on
// the search path, answering with PROBE_OUT and PROBE_EXIT and logging how it was started.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/choose.h"
#include "core/os.h"
#include "support/proc.h"
#include "support/tmp.h"

// The probe stands in for this system's dialog (PowerShell on Windows, zenity elsewhere).
class Dialog : public ::testing::Test {
 protected:
  Dialog() : first_(t / "bin"), log_("PROBE_LOG", t / "dialog.log") {
    installTool("probe", t / "bin", windows ? "powershell" : "zenity");
  }
  // Runs the dialog task to its end; the folders its queued actions deliver.
  std::vector<std::string> pick(App& a, const std::string& title = "Title") {
    std::vector<std::string> got;
    pickRun(a, pickCommandFor(windows, title), [&](std::string p) { got.push_back(p); });
    std::vector<Action> todo;
    {
      std::lock_guard<std::mutex> lock(a.mu);
      todo.swap(a.later);
    }
    for (Action& f : todo) f();
    return got;
  }
  TempDir t;
  PathFirst first_;
  ScopedEnv log_;
};
