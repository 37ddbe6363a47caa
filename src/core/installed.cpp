// The search of the launchers' install records: a walker over the places each launcher keeps
// them, handing each folder they name to foundGame, under one budget of folders and bytes. The
// records themselves are read by the pure readers of records.h, wine.h and lutris.h.
#include "core/installed.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "base/path.h"
#include "core/detect.h"
#include "core/lower.h"
#include "core/lutris.h"
#include "core/manifest.h"
#include "core/records.h"
#include "core/wine.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "platform/registry.h"

namespace {

constexpr const char* steamFound = "Found in your Steam library";
constexpr const char* gogFound = "Found in your GOG library";
constexpr const char* epicFound = "Found in your Epic Games library";
constexpr const char* programsFound = "Found among your installed programs";
constexpr const char* heroicFound = "Found in your Heroic library";
constexpr const char* lutrisFound = "Found in your Lutris library";
constexpr const char* prefixFound = "Found in the Wine prefix ";

// The registry keys whose subkeys are installed programs, with the value that names the folder.
constexpr const char* uninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* gogKey = "Software\\GOG.com\\Games";

// The Wine prefixes looked into, at most (each one costs its drive links, two registry files
// and three listings), and the folders looked at to find them.
constexpr size_t maxPrefixes = 64;
constexpr size_t maxPrefixCandidates = 1024;

// The state of one search: the budget, the folders tested so far, and the answer once found.
class Search {
 public:
  explicit Search(const Manifest& m) : m_(m) {}

  // Whether the search is over: the game was found, or the budget of folders is spent.
  bool over() const { return !found.first.empty() || stats.folders >= maxFoldersTested; }

  // Tests dir (once per search) and keeps it with how when it holds the game. True when the
  // search is over, so that each source can stop at once.
  bool test(const std::string& dir, const std::string& how) {
    if (over()) return true;
    if (dir.empty() || !tested_.insert(dir).second) return false;
    stats.folders++;
    if (foundGame(m_, dir)) found = {dir, how};
    return over();
  }

  // The text of the regular file path, at most cap bytes of it; nullopt when it cannot be read
  // or the budget of files or bytes is spent.
  std::optional<std::string> read(const std::string& path, size_t cap) {
    if (stats.files >= maxRecordFiles || stats.bytes >= maxBytesRead) return std::nullopt;
    auto f = File::open(path, File::Read | File::Regular);
    if (!f.ok()) return std::nullopt;
    stats.files++;
    size_t want = std::min(cap, maxBytesRead - stats.bytes);
    auto size = f->size();
    std::string out(size.ok() ? size_t(std::min<uint64_t>(*size, want)) : std::min<size_t>(want, 1 << 16), '\0');
    size_t got = 0;
    for (;;) {
      if (got == out.size()) {
        if (got >= want) break;
        out.resize(std::min(want, out.size() * 2 + 4096));  // the file grew since its size was taken
      }
      auto n = f->read(out.data() + got, out.size() - got);
      if (!n.ok()) return std::nullopt;
      if (*n == 0) break;
      got += *n;
    }
    out.resize(got);
    stats.bytes += got;
    return out;
  }

  // The sub-folders of dir (links followed), sorted by name; none when it cannot be listed.
  static std::vector<std::string> folders(const std::string& dir) {
    std::vector<std::string> out;
    auto entries = listDir(dir);
    if (!entries.ok()) return out;
    for (const DirEntry& e : *entries)
      if (e.dir) out.push_back(e.name);
    return out;
  }

  // The files of dir whose names end with suffix (case ignored), sorted by name.
  static std::vector<std::string> files(const std::string& dir, std::string_view suffix) {
    std::vector<std::string> out;
    auto entries = listDir(dir);
    if (!entries.ok()) return out;
    for (const DirEntry& e : *entries)
      if (!e.dir && e.name.size() > suffix.size() && lower(e.name).ends_with(suffix)) out.push_back(e.name);
    return out;
  }

  std::pair<std::string, std::string> found;
  InstalledStats stats;

 private:
  const Manifest& m_;
  std::unordered_set<std::string> tested_;
};

// s without white space and double quotes around it.
std::string_view trimRecord(std::string_view s) {
  auto drop = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"'; };
  while (!s.empty() && drop(s.front())) s.remove_prefix(1);
  while (!s.empty() && drop(s.back())) s.remove_suffix(1);
  return s;
}

// "~" and "~/..." from the home folder, as Lutris and Heroic expand their own paths.
std::string expandHome(const std::string& p, const std::string& home) {
  if (home.empty()) return p;
  if (p == "~") return home;
  if (p.starts_with("~/")) return joinFor(false, {home, p.substr(2)});
  return p;
}

// The folder where the user's data lives on Linux ($XDG_DATA_HOME, else ~/.local/share).
std::string dataHome(const std::string& home) {
  std::string x = getEnv("XDG_DATA_HOME");
  if (!x.empty() && x[0] == '/') return x;
  return home.empty() ? "" : joinFor(false, {home, ".local", "share"});
}

// ---- every Steam app ----

void steamApps(Search& s) {
  // A library is usually listed twice (as a root and in its own list), and a root may be a link
  // to another: each folder is listed once.
  std::unordered_set<std::string> seen;
  for (const std::string& lib : steamLibraries()) {
    if (s.over()) return;
    std::string common = join({lib, "steamapps", "common"});
    if (!seen.insert(resolved(common)).second) continue;
    for (const std::string& app : Search::folders(common))
      if (s.test(join({common, app}), steamFound)) return;
  }
}

// ---- Windows: the registry and Epic's manifests ----

// The folders named by value in each subkey of root\key, in the given view.
void registryFolders(Search& s, const char* root, const std::string& key, const char* value, RegView view,
                     const char* how) {
  for (const std::string& sub : regSubkeys(root, key, view, maxFoldersTested))
    if (s.test(recordFolder(regValue(std::string(root) + "\\" + key + "\\" + sub + "\\" + value, view)), how)) return;
}

void gogRegistry(Search& s) {
  // GOG's installers are 32-bit programs: their keys are in the 32-bit view; a 64-bit one would
  // write to the other.
  for (RegView view : {RegView::bits64, RegView::bits32})
    if (!s.over()) registryFolders(s, "HKLM", gogKey, "path", view, gogFound);
}

void epicManifests(Search& s) {
  std::string data = getEnv("ProgramData");
  if (data.empty()) return;
  std::string dir = join({data, "Epic", "EpicGamesLauncher", "Data", "Manifests"});
  for (const std::string& name : Search::files(dir, ".item")) {
    if (s.over()) return;
    auto text = s.read(join({dir, name}), maxRecordBytes);
    if (!text) continue;
    for (const std::string& f : epicItemFolders(*text))
      if (s.test(recordFolder(f), epicFound)) return;
  }
}

void installedPrograms(Search& s) {
  registryFolders(s, "HKLM", uninstallKey, "InstallLocation", RegView::bits64, programsFound);
  if (!s.over()) registryFolders(s, "HKLM", uninstallKey, "InstallLocation", RegView::bits32, programsFound);
  if (!s.over()) registryFolders(s, "HKCU", uninstallKey, "InstallLocation", RegView::own, programsFound);
}

// ---- Linux: Heroic's and Lutris's records, and the Wine prefixes ----

// What the Linux launchers record, each file read once per search: the game folders of Heroic
// and Lutris, and the Wine prefixes (found ones only, each once, in search order).
class LinuxRecords {
 public:
  explicit LinuxRecords(Search& s) : s_(s), home_(homeDir()) {}

  const std::vector<std::string>& heroicFolders() {
    gather();
    return heroic_;
  }
  const std::vector<std::string>& lutrisFolders() {
    gather();
    return lutris_;
  }
  const std::vector<std::string>& prefixes() {
    gather();
    return prefixes_;
  }

 private:
  void gather() {
    if (gathered_ || home_.empty()) return;
    gathered_ = true;
    std::vector<std::string> candidates = {joinFor(false, {home_, ".wine"})};

    // Heroic, native and Flatpak: its stores of installed games, each game's settings (which
    // name its prefix) and the folder of the prefixes it makes.
    const std::string config = configDir();
    std::vector<std::string> heroicRoots;
    if (!config.empty()) heroicRoots.push_back(joinFor(false, {config, "heroic"}));
    heroicRoots.push_back(joinFor(false, {home_, ".var", "app", "com.heroicgameslauncher.hgl", "config", "heroic"}));
    std::vector<std::string> prefixFolders;
    for (const std::string& root : heroicRoots) {
      readRecord(joinFor(false, {root, "gog_store", "installed.json"}), heroicGogFolders, heroic_);
      readRecord(joinFor(false, {root, "legendaryConfig", "legendary", "installed.json"}), legendaryFolders, heroic_);
      readRecord(joinFor(false, {root, "sideload_apps", "library.json"}), heroicSideloadFolders, heroic_);
      std::string games = joinFor(false, {root, "GamesConfig"});
      for (const std::string& name : Search::files(games, ".json"))
        readRecord(joinFor(false, {games, name}), heroicGamePrefixes, candidates);
      readRecord(joinFor(false, {root, "config.json"}), heroicPrefixFolders, prefixFolders);
    }
    // legendary on its own keeps its list in its configuration folder.
    if (!config.empty()) readRecord(joinFor(false, {config, "legendary", "installed.json"}), legendaryFolders, heroic_);
    prefixFolders.push_back(joinFor(false, {home_, "Games", "Heroic", "Prefixes"}));
    for (const std::string& folder : prefixFolders) {
      std::string f = recordFolder(expandHome(folder, home_));
      for (const std::string& name : Search::folders(f)) candidates.push_back(joinFor(false, {f, name}));
    }

    // Lutris, native (its data folder, and its configuration folder where older versions kept
    // its games) and Flatpak: each game's exe and prefix.
    std::string data = dataHome(home_);
    std::string flatpak = joinFor(false, {home_, ".var", "app", "net.lutris.Lutris"});
    std::vector<std::string> lutrisDirs;
    if (!data.empty()) lutrisDirs.push_back(joinFor(false, {data, "lutris", "games"}));
    if (!config.empty()) lutrisDirs.push_back(joinFor(false, {config, "lutris", "games"}));
    lutrisDirs.push_back(joinFor(false, {flatpak, "data", "lutris", "games"}));
    lutrisDirs.push_back(joinFor(false, {flatpak, "config", "lutris", "games"}));
    for (const std::string& dir : lutrisDirs) {
      for (const std::string& name : Search::files(dir, ".yml")) {
        auto text = s_.read(joinFor(false, {dir, name}), maxRecordBytes);
        if (!text) continue;
        auto game = lutrisGame(*text);
        if (!game) continue;
        if (!game->exe.empty()) lutris_.push_back(dirFor(false, expandHome(game->exe, home_)));
        if (!game->prefix.empty()) candidates.push_back(expandHome(game->prefix, home_));
      }
    }

    // Bottles, native and Flatpak: each bottle is a prefix.
    for (const std::string& bottles :
         {data.empty() ? std::string() : joinFor(false, {data, "bottles", "bottles"}),
          joinFor(false, {home_, ".var", "app", "com.usebottles.bottles", "data", "bottles", "bottles"})})
      for (const std::string& name : Search::folders(bottles)) candidates.push_back(joinFor(false, {bottles, name}));

    // Steam's Proton: one prefix per game in each library's compatdata.
    for (const std::string& lib : steamLibraries()) {
      std::string compat = joinFor(false, {lib, "steamapps", "compatdata"});
      for (const std::string& app : Search::folders(compat)) candidates.push_back(joinFor(false, {compat, app, "pfx"}));
    }

    // A folder of many bottles or compatdata entries is looked at up to a bound, prefixes or not.
    std::unordered_set<std::string> seen;
    size_t looked = 0;
    for (const std::string& c : candidates) {
      if (prefixes_.size() >= maxPrefixes || looked++ >= maxPrefixCandidates) break;
      std::string p = recordFolder(expandHome(c, home_));
      if (p.empty()) continue;
      // Heroic's Proton prefixes keep the Wine prefix in pfx, as Steam's do.
      if (!isDir(joinFor(false, {p, "drive_c"}))) {
        p = joinFor(false, {p, "pfx"});
        if (!isDir(joinFor(false, {p, "drive_c"}))) continue;
      }
      if (seen.insert(resolved(p)).second) prefixes_.push_back(p);
    }
  }

  // Appends what reader finds in the record file at path to out.
  void readRecord(const std::string& path, std::vector<std::string> (*reader)(std::string_view),
                  std::vector<std::string>& out) {
    auto text = s_.read(path, maxRecordBytes);
    if (!text) return;
    for (std::string& f : reader(*text)) out.push_back(std::move(f));
  }

  Search& s_;
  std::string home_;
  bool gathered_ = false;
  std::vector<std::string> heroic_, lutris_, prefixes_;
};

void testAll(Search& s, const std::vector<std::string>& folders, const char* how) {
  for (const std::string& f : folders)
    if (s.test(recordFolder(f), how)) return;
}

// The programs that each prefix's registry names (GOG's keys and the Uninstall keys, in both
// views), through the prefix's own drive letters.
void prefixPrograms(Search& s, LinuxRecords& r) {
  const std::vector<WineWanted> wanted = {
      {gogKey, "path"},
      {std::string("Software\\Wow6432Node\\GOG.com\\Games"), "path"},
      {uninstallKey, "InstallLocation"},
      {std::string("Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"), "InstallLocation"},
  };
  for (const std::string& prefix : r.prefixes()) {
    WineDrives drives = wineDrives(prefix);
    for (const char* file : {"system.reg", "user.reg"}) {
      if (s.over()) return;
      auto text = s.read(joinFor(false, {prefix, file}), maxRegistryFileBytes);
      if (!text) continue;
      for (const RegString& v : wineRegValues(*text, wanted, maxFoldersTested))
        if (s.test(recordFolder(mapWinePath(trimRecord(v.text), drives)), programsFound)) return;
    }
  }
}

// The folders one and two levels under the programs folders of each prefix's drive_c, the
// shallower ones of a prefix first.
void prefixFolders(Search& s, LinuxRecords& r) {
  for (const std::string& prefix : r.prefixes()) {
    std::string how = prefixFound + prefix;
    std::vector<std::string> level1;
    for (const char* top : {"Program Files", "Program Files (x86)", "GOG Games"}) {
      std::string dir = joinFor(false, {prefix, "drive_c", top});
      for (const std::string& name : Search::folders(dir)) {
        level1.push_back(joinFor(false, {dir, name}));
        if (s.test(level1.back(), how)) return;
      }
    }
    for (const std::string& dir : level1)
      for (const std::string& name : Search::folders(dir))
        if (s.test(joinFor(false, {dir, name}), how)) return;
  }
}

}  // namespace

std::string recordFolder(std::string_view raw) {
  std::string_view p = trimRecord(raw);
  if (p.empty() || p.find('\0') != std::string_view::npos) return "";
  if (!onWindows) {
    if (p[0] != '/') return "";
    return clean(p);
  }
  if (p.substr(0, 4) == "\\\\?\\") p.remove_prefix(4);
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (p.size() < 2 || !letter(p[0]) || p[1] != ':') return "";
  if (p.size() > 2 && p[2] != '\\' && p[2] != '/') return "";
  // A bare drive is its root ("D:" alone would name the drive's current folder).
  return clean(driveRoot(p));
}

std::pair<std::string, std::string> findInstalled(const Manifest& m, InstalledStats* stats) {
  Search s(m);
  steamApps(s);
  if (onWindows) {
    if (!s.over()) gogRegistry(s);
    if (!s.over()) epicManifests(s);
    if (!s.over()) installedPrograms(s);
  } else {
    LinuxRecords r(s);
    if (!s.over()) prefixPrograms(s, r);
    if (!s.over()) testAll(s, r.heroicFolders(), heroicFound);
    if (!s.over()) testAll(s, r.lutrisFolders(), lutrisFound);
    if (!s.over()) prefixFolders(s, r);
  }
  if (stats) *stats = s.stats;
  return s.found;
}
