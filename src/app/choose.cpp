// Folder choice: the system's folder dialog run by a background task so that the window keeps
// drawing (the shell's own dialog on Windows; zenity, else kdialog, elsewhere), the two
// start-screen actions that use it, and folders dropped on the window.
#include "app/choose.h"

#include "app/app.h"
#include "app/rootcheck.h"
#include "base/os.h"
#include "base/path.h"
#include "base/utf8.h"
#include "core/log.h"
#include "platform/crash.h"
#include "platform/folderdialog.h"
#include "platform/fs.h"
#include "platform/task.h"
#include "term/cmdline.h"

std::vector<term::Cmd> pickCommands(const std::string& title) {
  term::Cmd z = term::command("zenity", {"--file-selection", "--directory", "--title=" + title});
  z.hidden = false;
  // KDE's dialog, where GNOME's is not installed; it prints the folder the same way.
  term::Cmd k = term::command("kdialog", {"--title", title, "--getexistingdirectory"});
  k.hidden = false;
  return {std::move(z), std::move(k)};
}

static bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string pickedFolder(std::string_view out) { return pickedFolderFor(onWindows, out); }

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

// A chosen folder handed to the UI thread, or the notice that refuses it; "" (a cancel) is nothing.
static void pickTake(App& a, const std::string& p, const std::function<void(std::string)>& then,
                     const Refusal& refuse) {
  if (p.empty()) return;
  if (std::string no = refuse ? refuse(p) : ""; !no.empty()) {
    a.queue([&a, no] { a.msg = no; });
    return;
  }
  a.queue([then, p] { then(p); });
}

void pickRun(App& a, const term::Cmd& c, const std::function<void(std::string)>& then, const Refusal& refuse) {
  auto r = c.output();
  if (!r.ok() || r->status != 0) return;
  pickTake(a, pickedFolder(r->out), then, refuse);
}

void pickRun(App& a, const std::vector<term::Cmd>& dialogs, const std::function<void(std::string)>& then,
             const Action& none, const Refusal& refuse) {
  for (const term::Cmd& c : dialogs) {
    // The first dialog program on the search path is the one; its cancel is final.
    if (!term::lookPath(c.name).ok()) continue;
    pickRun(a, c, then, refuse);
    return;
  }
  if (none) a.queue(none);
}

void pickShown(App& a, const Result<std::string>& shown, const std::function<void(std::string)>& then,
               const Refusal& refuse) {
  if (!shown.ok()) {
    std::string why = shown.error().message();
    note("%s", why.c_str());
    a.queue([&a, why] { a.msg = "Could not open the folder dialog: " + why; });
    return;
  }
  pickTake(a, pickedFolder(shown.value()), then, refuse);
}

void App::pickFolder(const std::string& title, std::function<void(std::string)> then, Action none, Refusal refuse) {
  if (onWindows) {
    // The shell's own dialog, owned by the window, on a thread of its own (its COM apartment
    // with it): the window's ticks go on while it is open.
    void* owner = nativeWindow();
    startTask([this, title, owner, then = std::move(then), refuse = std::move(refuse)] {
      ThreadGuard tg;
      pickShown(*this, showFolderDialog(title, owner), then, refuse);
    });
    return;
  }
  std::vector<term::Cmd> dialogs = pickCommands(title);
  startTask([this, dialogs = std::move(dialogs), then = std::move(then), none = std::move(none),
               refuse = std::move(refuse)] {
    ThreadGuard tg;
    pickRun(*this, dialogs, then, none, refuse);
  });
}

namespace {

// What the check of folders offered by the user found.
struct Offered {
  std::string game;      // the first that holds the game; "" when none does
  bool badName = false;  // a folder that holds the game was passed over: its path is not UTF-8
};

// The check of offer(), on its background task. dropped: each path may be a file, which stands
// for the folder it is in.
Offered checkOffered(const Manifest& manifest, const std::vector<std::string>& paths, bool dropped) {
  Offered o;
  for (const std::string& p : paths) {
    // A dropped file stands for the folder it is in (FILE0001.EXE dropped from the game's folder).
    std::string d = dropped && !isDir(p) ? dir(p) : p;
    if (!manifest.isGame(d)) continue;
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
  // One check at a time, whatever the player drops while a folder's disk is slow to answer: the
  // newest offer waits for the check under way and replaces any other that waits.
  Offer o{std::move(paths), dropped, n};
  if (offering) nextOffer = std::move(o);
  else checkOffer(std::move(o));
}

void App::checkOffer(Offer offered) {
  offering = true;
  startTask([this, post = poster, mm = manifest, offered = std::move(offered)] {
    ThreadGuard tg;
    Offered o = checkOffered(mm, offered.paths, offered.dropped);
    post->post([this, o, n = offered.n] {
      offering = false;
      if (nextOffer) {
        Offer next = std::move(*nextOffer);
        nextOffer.reset();
        checkOffer(std::move(next));
      }
      if (n != offers) return;
      if (!o.game.empty()) {
        state.Game = o.game;
        found = "Chosen by you";
        gameOk = true;
        msg.clear();
        checkCopy();
      } else if (o.badName) {
        msg = badNameNotice;
      } else {
        msg = "That folder has no " + manifest.filesText() + ". Pick the one the game is installed in.";
      }
    });
  });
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
  // instead. (Windows has its dialog in the system.)
  Action none;
  if (!onWindows) none = [this] { msg = noDialogNotice; };
  pickFolder("The folder " + manifest.Game.Name + " is installed in", [this](std::string p) { takeGame(p); },
             std::move(none));
}

void App::chooseRoot() {
  // A root in the game folder would have the build change the game: refused when chosen, with
  // links resolved on the dialog's task (the game folder as it was when the dialog opened), and
  // again as written on the UI thread, should the game folder have changed meanwhile.
  std::string game = state.Game;
  Action none;
  if (!onWindows) none = [this] { msg = noRootDialogNotice; };
  pickFolder(
      "Where to build it",
      [this](std::string p) {
        // The saved state is JSON, whose text cannot hold such a path: saved, it would name
        // another folder at the next start.
        if (!validUtf8(p)) {
          msg = badNameNotice;
          return;
        }
        if (!state.Game.empty() && insideFolder(state.Game, p)) {
          msg = insideGameNotice;
          return;
        }
        state.Root = p;
        rootsChosen++;
        if (msg == insideGameNotice) msg.clear();  // the refusal no longer stands
        relist();
      },
      std::move(none),
      [game](const std::string& p) -> std::string { return !game.empty() && insideResolved(game, p) ? insideGameNotice : ""; });
}
