// "Add to Steam" on a task: Steam's root and accounts, each account's shortcuts.vdf read and
// merged, the artwork drawn, then the pictures, the backup and the new shortcuts written; and the
// button's action that runs it, one press at a time.
#include "app/steam.h"

#include "app/app.h"
#include "app/launchers.h"
#include "base/path.h"
#include "core/shortcuts.h"
#include "core/steam.h"
#include "gfx/canvas.h"
#include "gfx/png.h"
#include "platform/crash.h"
#include "platform/fs.h"
#include "platform/task.h"

std::string steamAddedNotice(size_t games) {
  return strf("Added to Steam: %zu %s. Start Steam to see them.", games, games == 1 ? "game" : "games");
}

std::string artPng(ArtKind kind, const std::string& name, const SteamWork& w) {
  Painter p;
  p.fontSources = w.fonts;
  p.fallback = w.fallback;
  p.accent = w.accent;
  Frame f;
  drawArt(p, f, kind, name, w.accent);
  // A name in a script the built-in fonts lack: the first drawing asked for the system's fonts,
  // which load on the fallback's own thread; once they are in, the picture is drawn again.
  if (w.fallback && !p.face(16, FontKind::bold)->covers(name) && w.fallback->settle(5)) drawArt(p, f, kind, name, w.accent);
  Canvas c;
  rasterize(f, c);
  return encodePng(c);
}

namespace {

std::string couldNot(const std::string& file, const std::string& why) { return "Could not add to Steam: " + file + ": " + why; }

// One picture of one game: its kind and the file name Steam looks for in the grid folder.
struct Picture {
  ArtKind kind;
  std::string suffix;  // after the game's id: "p" (portrait), "" (wide), "_hero", "_icon"
};
const Picture pictures[] = {
    {ArtKind::portrait, "p"},
    {ArtKind::wide, ""},
    {ArtKind::hero, "_hero"},
    {ArtKind::icon, "_icon"},
};

// True when the grid folder holds a picture of this name already, in any of the forms Steam
// takes (the player's own choice in Steam is kept).
bool pictureThere(const std::string& grid, const std::string& stem) {
  for (const char* e : {".png", ".jpg", ".jpeg"})
    if (fileExists(join({grid, stem + e}))) return true;
  return false;
}

// One account's work: its files, the shortcuts as they are and as they will be.
struct Account {
  std::string config, grid, file;
  std::string before, after;
};

}  // namespace

std::string addToSteam(const SteamWork& w) {
  if (steamRuns()) return steamRunsNotice;
  auto root = steamRoot();
  if (!root) return steamNoAccountNotice;
  const std::vector<std::string> names = steamAccounts(*root);
  if (names.empty()) return steamNoAccountNotice;

  // The games as their entries name them; the icon is the one in each account's grid folder.
  struct Game {
    std::string name, exe, dir;
    uint32_t id;
  };
  std::vector<Game> games;
  for (const std::string& l : w.launchers) {
    Game g{playLabel(l).substr(5), l, dir(l), 0};
    g.id = shortcutId(quotedPath(g.exe), g.name);
    games.push_back(std::move(g));
  }

  // Every account's file is read and taken before anything is written: a damaged one stops the
  // whole press, and nothing is half done.
  std::vector<Account> accounts;
  for (const std::string& n : names) {
    Account a;
    a.config = join({*root, "userdata", n, "config"});
    a.grid = join({a.config, "grid"});
    a.file = join({a.config, "shortcuts.vdf"});
    auto before = readSteamFile(a.file);
    if (!before.ok()) return couldNot(a.file, before.error().message());
    a.before = std::move(*before);
    std::vector<ShortcutGame> add;
    for (const Game& g : games)
      add.push_back(ShortcutGame{g.name, g.exe, g.dir, join({a.grid, strf("%u_icon.png", g.id)})});
    auto after = addShortcuts(a.before, add, onWindows);
    if (!after.ok()) return couldNot(a.file, after.error().message());
    a.after = std::move(*after);
    accounts.push_back(std::move(a));
  }

  // The pictures first: should one fail, the shortcuts are still as they were.
  for (const Game& g : games) {
    for (const Picture& pic : pictures) {
      const std::string stem = strf("%u", g.id) + pic.suffix;
      std::string png;  // drawn once, for the first account that lacks it
      for (const Account& a : accounts) {
        if (pictureThere(a.grid, stem)) continue;
        if (png.empty()) png = artPng(pic.kind, g.name, w);
        if (Error e = makeDirs(a.grid, 0755)) return couldNot(a.grid, e.reason());
        std::string file = join({a.grid, stem + ".png"});
        if (Error e = replaceFile(file, png, 0644)) return couldNot(file, e.reason());
      }
    }
  }

  for (const Account& a : accounts) {
    // A second press changes nothing: the file, and the backup of the one before the first, stay.
    if (a.after == a.before) continue;
    if (Error e = makeDirs(a.config, 0755)) return couldNot(a.config, e.reason());
    if (!a.before.empty())
      if (Error e = replaceFile(a.file + ".bak", a.before, 0644)) return couldNot(a.file + ".bak", e.reason());
    if (Error e = replaceFile(a.file, a.after, 0644)) return couldNot(a.file, e.reason());
  }
  return steamAddedNotice(games.size());
}

void App::addToSteam() {
  // One press at a time: a second one while the first is under way would write the same files.
  if (steaming) return;
  steaming = true;
  SteamWork w{launchers, paint.accent, paint.fontSources, paint.fallback};
  startTask([this, post = poster, w = std::move(w)] {
    ThreadGuard tg;
    std::string notice = ::addToSteam(w);
    post->post([this, notice] {
      steaming = false;
      msg = notice;
    });
  });
}
