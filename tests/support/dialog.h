// A stand-in folder dialog program for tests of systems whose dialogs are programs (not Windows,
// whose dialog is the system's own): the probe tool installed as zenity, first on the search
// path, answering with PROBE_OUT and PROBE_EXIT and logging how it was started.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/choose.h"
#include "support/proc.h"
#include "support/tmp.h"

class Dialog : public ::testing::Test {
 protected:
  Dialog() : first_(t / "bin"), log_("PROBE_LOG", t / "dialog.log") { installTool("probe", t / "bin", "zenity"); }
  // Runs the dialog task to its end; the folders its queued actions deliver.
  std::vector<std::string> pick(App& a, const std::string& title = "Title") {
    std::vector<std::string> got;
    pickRun(a, pickCommands(title).front(), [&](std::string p) { got.push_back(p); });
    std::vector<Action> todo;
    {
      std::lock_guard<std::mutex> lock(a.actions.mu);
      todo.swap(a.actions.later);
    }
    for (Action& f : todo) f();
    return got;
  }
  TempDir t;
  PathFirst first_;
  ScopedEnv log_;
};
