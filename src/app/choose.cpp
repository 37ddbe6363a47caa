// Folder choice: the system's folder dialog run by a background task so that the window keeps
// drawing, and the two start-screen actions that use it.
#include "app/choose.h"

#include <thread>

#include "app/app.h"
#include "core/os.h"
#include "core/path.h"
#include "platform/crash.h"

// Windows PowerShell writes its output in the console's code page, which garbles a folder name
// outside that page (a user name with "é" under another code page); the first statement makes
// it write UTF-8 without a byte-order mark, which is how the installer reads it.
static constexpr const char* pickScript =
    "[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false; "
    "Add-Type -AssemblyName System.Windows.Forms; $d = New-Object System.Windows.Forms.FolderBrowserDialog; "
    "$d.Description = $env:PICK_TITLE; if ($d.ShowDialog() -eq 'OK') { $d.SelectedPath }";

term::Cmd pickCommandFor(bool win, const std::string& title) {
  if (win) {
    term::Cmd c = term::Command("powershell", {"-NoProfile", "-STA", "-Command", pickScript});
    // The title never goes on the command line, where PowerShell would parse it.
    c.env = {"PICK_TITLE=" + title};
    return c;
  }
  term::Cmd c = term::Command("zenity", {"--file-selection", "--directory", "--title=" + title});
  c.hidden = false;
  return c;
}

static bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string pickedFolder(std::string_view out) { return pickedFolderFor(windows, out); }

std::string pickedFolderFor(bool win, std::string_view out) {
  if (out.substr(0, 3) == "\xEF\xBB\xBF") out.remove_prefix(3);
  while (!out.empty() && space(out.front())) out.remove_prefix(1);
  while (!out.empty() && space(out.back())) out.remove_suffix(1);
  if (out.size() > 1)
    while (!out.empty() && (out.back() == '/' || out.back() == '\\')) out.remove_suffix(1);
  // The dialog prints a drive root as "D:\"; trimmed to "D:" it would name the drive's current
  // folder instead.
  return driveRootFor(win, out);
}

void pickRun(App& a, const term::Cmd& c, const std::function<void(std::string)>& then) {
  auto r = c.output();
  if (!r.ok() || r->status != 0) return;
  std::string p = pickedFolder(r->out);
  if (p.empty()) return;
  a.queue([then, p] { then(p); });
}

void App::pickFolder(const std::string& title, std::function<void(std::string)> then) {
  term::Cmd c = pickCommandFor(windows, title);
  std::thread([this, c = std::move(c), then = std::move(then)] {
    ThreadGuard tg;
    pickRun(*this, c, then);
  }).detach();
}

void App::chooseGame() {
  pickFolder("The folder " + m.Game.Name + " is installed in", [this](std::string p) {
    if (m.isGame(p)) {
      st.Game = p;
      found = "Chosen by you";
      msg.clear();
    } else {
      msg = "That folder has no " + m.filesText() + ". Pick the one the game is installed in.";
    }
  });
}

void App::chooseRoot() {
  pickFolder("Where to build it", [this](std::string p) {
    st.Root = p;
    findLaunchers();
  });
}
