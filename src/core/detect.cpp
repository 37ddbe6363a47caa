// Game detection: whether a folder holds the game (isGame, hasFile), how the required files are
// named to the user (filesText), and where the game is installed (findGame: registry values,
// Steam libraries, the launchers' records, then discs and removable media). Everything here only
// reads; whatever cannot be read counts as absent.
#include "core/detect.h"

#include "base/path.h"
#include "base/utf8.h"
#include "core/log.h"
#include "core/installed.h"
#include "core/lower.h"
#include "core/manifest.h"
#include "core/match.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "platform/media.h"
#include "platform/registry.h"

static std::vector<std::string_view> splitBars(std::string_view f) {
  std::vector<std::string_view> out;
  size_t from = 0;
  for (;;) {
    size_t bar = f.find('|', from);
    out.push_back(f.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
    if (bar == std::string_view::npos) return out;
    from = bar + 1;
  }
}

bool hasFile(const std::string& dir, std::string_view f) {
  auto alts = splitBars(f);
  if (alts.size() > 1) {
    for (std::string_view a : alts)
      if (hasFile(dir, a)) return true;
    return false;
  }
  if (f.find_first_of("*?[") == std::string_view::npos) {
    // A manifest written on Windows may name a sub-folder with a backslash; it means the same
    // sub-folder on every system.
    std::string rel(f);
    if (!onWindows)
      for (char& c : rel)
        if (c == '\\') c = '/';
    return fileExists(join({dir, rel}));
  }

  // A pattern looks at the folder's own entries only; case never matters.
  auto entries = listDir(dir);
  if (!entries.ok()) return false;
  std::string pattern = lower(f);
  for (const DirEntry& e : *entries)
    if (!e.dir && match(pattern, lower(e.name))) return true;
  return false;
}

bool Manifest::isGame(const std::string& dir) const {
  if (dir.empty()) return false;
  for (const std::string& f : Game.Files)
    if (!hasFile(dir, f)) return false;
  return true;
}

std::string Manifest::filesText() const {
  std::string out;
  for (size_t i = 0; i < Game.Files.size(); i++) {
    std::vector<std::string> seen;
    std::string entry;
    for (std::string_view a : splitBars(Game.Files[i])) {
      std::string l = lower(a);
      bool again = false;
      for (const std::string& s : seen) again = again || s == l;
      if (again) continue;
      seen.push_back(l);
      if (!entry.empty()) entry += " or ";
      entry += a;
    }
    if (i > 0) out += " and ";
    out += entry;
  }
  return out;
}

std::vector<std::string> vdfPath(std::string_view t) {
  // "path"\s+"([^"]+)" with \s being tab, line feed, form feed, carriage return or space.
  auto space = [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
  static constexpr std::string_view key = "\"path\"";
  std::vector<std::string> out;
  size_t i = 0;
  while ((i = t.find(key, i)) != std::string_view::npos) {
    size_t j = i + key.size();
    size_t k = j;
    while (k < t.size() && space(t[k])) k++;
    if (k > j && k < t.size() && t[k] == '"') {
      size_t close = t.find('"', k + 1);
      if (close != std::string_view::npos && close > k + 1) {
        out.emplace_back(t.substr(k + 1, close - k - 1));
        i = close + 1;
        continue;
      }
    }
    i++;
  }
  return out;
}

static std::string undoubleBackslashes(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    out.push_back(s[i]);
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') i++;
  }
  return out;
}

std::vector<std::string> steamRoots() {
  std::vector<std::string> roots = {
      regValue("HKCU\\Software\\Valve\\Steam\\SteamPath"),
      regValue("HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam\\InstallPath"),
      "C:\\Program Files (x86)\\Steam",
  };
  if (!onWindows) {
    // Where Steam lives on Linux: its own links, the native folder, Debian's package, Flatpak
    // and Snap.
    std::string h = homeDir();
    if (!h.empty())
      for (const char* rel : {".steam/steam", ".steam/root", ".local/share/Steam", ".steam/debian-installation",
                              ".var/app/com.valvesoftware.Steam/.local/share/Steam",
                              "snap/steam/common/.local/share/Steam"})
        roots.push_back(join({h, rel}));
  }
  std::vector<std::string> out;
  for (std::string& root : roots)
    if (!root.empty() && isDir(root)) out.push_back(std::move(root));
  return out;
}

std::vector<std::string> steamLibraries() {
  std::vector<std::string> out;
  for (const std::string& root : steamRoots()) {
    out.push_back(root);
    auto text = readFile(join({root, "steamapps", "libraryfolders.vdf"}));
    if (!text.ok()) continue;
    for (const std::string& p : vdfPath(*text)) out.push_back(undoubleBackslashes(p));
  }
  return out;
}

// p with every byte outside printable ASCII written as \xNN, for a log line.
static std::string escapedBytes(std::string_view p) {
  std::string out;
  for (char c : p) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7f && c != '\\') out.push_back(c);
    else out += strf("\\x%02x", b);
  }
  return out;
}

bool foundGame(const Manifest& m, const std::string& dir) {
  if (!m.isGame(dir)) return false;
  if (validUtf8(dir)) return true;
  note("passed over the game folder %s: its path is not valid UTF-8 text, which the saved state cannot hold",
       escapedBytes(dir).c_str());
  return false;
}

std::pair<std::string, std::string> Manifest::findGame() const {
  for (const std::string& entry : Game.Registry) {
    std::string v = regValue(entry);
    while (!v.empty() && v.back() == '\\') v.pop_back();
    v = driveRoot(v);  // "D:\" trimmed to "D:" is still the drive's root
    if (foundGame(*this, v)) return {v, "Found on this computer"};
  }
  if (!Game.Steam.empty()) {
    for (const std::string& lib : steamLibraries()) {
      std::string p = join({lib, "steamapps", "common", Game.Steam});
      if (foundGame(*this, p)) return {p, "Found in your Steam library"};
    }
  }
  // Without files to look for every folder would pass for the game: then neither the launchers'
  // records nor any medium is searched.
  if (Game.Files.empty()) return {"", ""};
  // Wherever a launcher installed it: every Steam app, GOG's and Epic's records and the installed
  // programs; on Linux Heroic, Lutris and the Wine prefixes.
  if (auto found = findInstalled(*this); !found.first.empty()) return found;
  // Discs and removable media: each one's root first, then the folders directly in it (a copy of
  // the game's files on a stick). A drive with no medium in it fails quietly.
  QuietDrives quiet;
  for (const Medium& md : media()) {
    std::string how = "Found on the disc in " + md.where;
    if (foundGame(*this, md.root)) return {md.root, how};
    auto entries = listDir(md.root);
    if (!entries.ok()) continue;
    for (const DirEntry& e : *entries) {
      if (!e.dir) continue;
      std::string p = join({md.root, e.name});
      if (foundGame(*this, p)) return {p, how};
    }
  }
  return {"", ""};
}
