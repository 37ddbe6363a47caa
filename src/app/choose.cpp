// Folder choice: the system's folder dialog run by a background task so that the window keeps
// drawing (PowerShell on Windows; zenity, else kdialog, elsewhere), the two start-screen actions
// that use it, and folders dropped on the window.
#include "app/choose.h"

#include <thread>

#include "app/app.h"
#include "core/os.h"
#include "core/path.h"
#include "core/utf8.h"
#include "platform/crash.h"
#include "platform/fs.h"
#include "term/cmdline.h"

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

std::vector<term::Cmd> pickCommandsFor(bool win, const std::string& title) {
  std::vector<term::Cmd> out{pickCommandFor(win, title)};
  if (!win) {
    // KDE's dialog, where GNOME's is not installed; it prints the folder the same way.
    term::Cmd k = term::Command("kdialog", {"--title", title, "--getexistingdirectory"});
    k.hidden = false;
    out.push_back(std::move(k));
  }
  return out;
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

void pickRun(App& a, const std::vector<term::Cmd>& dialogs, const std::function<void(std::string)>& then,
             const Action& none) {
  for (const term::Cmd& c : dialogs) {
    // The first dialog program on the search path is the one; its cancel is final.
    if (!term::lookPath(c.name).ok()) continue;
    pickRun(a, c, then);
    return;
  }
  if (none) a.queue(none);
}

void App::pickFolder(const std::string& title, std::function<void(std::string)> then, Action none) {
  std::vector<term::Cmd> dialogs = pickCommandsFor(windows, title);
  std::thread([this, dialogs = std::move(dialogs), then = std::move(then), none = std::move(none)] {
    ThreadGuard tg;
    pickRun(*this, dialogs, then, none);
  }).detach();
}

namespace {

// What the check of folders offered by the user found.
struct Offered {
  std::string game;      // the first that holds the game; "" when none does
  bool badName = false;  // a folder that holds the game was passed over: its path is not UTF-8
};

// The check of offer(), on its background task. dropped: each path may be a file, which stands
// for the folder it is in.
Offered checkOffered(const manifest& m, const std::vector<std::string>& paths, bool dropped) {
  Offered o;
  for (const std::string& p : paths) {
    // A dropped file stands for the folder it is in (FILE0001.EXE dropped from the game's folder).
    std::string d = dropped && !isDir(p) ? dir(p) : p;
    if (!m.isGame(d)) continue;
    if (!validUtf8(d)) {
      o.badName = true;
      continue;
    }
    o.game = d;
    break;
  }
  return o;
}

}  // namespace

void App::offer(std::vector<std::string> paths, bool dropped) {
  if (paths.empty()) return;
  // The newest offer wins: an older one whose check answers later is dropped.
  uint64_t n = ++offers;
  std::thread([this, post = poster, mm = m, paths = std::move(paths), dropped, n] {
    ThreadGuard tg;
    Offered o = checkOffered(mm, paths, dropped);
    post->post([this, o, n] {
      if (n != offers) return;
      if (!o.game.empty()) {
        st.Game = o.game;
        found = "Chosen by you";
        gameOk = true;
        msg.clear();
      } else if (o.badName) {
        msg = badNameNotice;
      } else {
        msg = "That folder has no " + m.filesText() + ". Pick the one the game is installed in.";
      }
    });
  }).detach();
}

void App::takeGame(const std::string& p) {
  // The saved state is JSON, whose text cannot hold such a path: saved, it would name another
  // folder at the next start.
  if (!validUtf8(p)) {
    msg = badNameNotice;
    return;
  }
  offer({p}, false);
}

void App::dropGame(const std::vector<std::string>& paths) { offer(paths, true); }

void App::chooseGame() {
  // Elsewhere than Windows a desktop may have neither dialog program: then say what to do
  // instead. (Windows always has PowerShell; where it is missing the button stays silent.)
  Action none;
  if (!windows) none = [this] { msg = noDialogNotice; };
  pickFolder("The folder " + m.Game.Name + " is installed in", [this](std::string p) { takeGame(p); },
             std::move(none));
}

void App::chooseRoot() {
  pickFolder("Where to build it", [this](std::string p) {
    if (!validUtf8(p)) {
      msg = badNameNotice;
      return;
    }
    st.Root = p;
    findLaunchers();
  });
}
