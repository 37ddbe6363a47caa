// Steam's shortcuts: the id of a non-Steam game, the account last signed in, and adding entries
// to the binary KeyValues of shortcuts.vdf without disturbing the ones already there.
#include "core/shortcuts.h"

#include <zlib.h>

#include <charconv>

#include "core/binkv.h"
#include "core/lower.h"
#include "core/textkv.h"

uint32_t shortcutId(std::string_view exe, std::string_view name) {
  std::string both = std::string(exe) + std::string(name);
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most a uInt at a time; a path is far shorter, but the loop costs nothing.
  const Bytef* p = reinterpret_cast<const Bytef*>(both.data());
  size_t left = both.size();
  while (left > 0) {
    uInt n = left > 0x40000000u ? 0x40000000u : uInt(left);
    crc = crc32(crc, p, n);
    p += n;
    left -= n;
  }
  return uint32_t(crc) | 0x80000000u;
}

std::string quotedPath(std::string_view path) { return "\"" + std::string(path) + "\""; }

uint32_t shortcutId(const ShortcutGame& game) { return shortcutId(quotedPath(game.exe), game.name); }

std::optional<std::string> accountFolder(std::string_view id) {
  if (id.empty() || id.size() > 20) return std::nullopt;
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), v);
  if (ec != std::errc() || end != id.data() + id.size()) return std::nullopt;
  if (v <= steamIdBase || v - steamIdBase > 0xffffffffULL) return std::nullopt;
  return std::to_string(v - steamIdBase);
}

std::optional<std::string> mostRecentAccount(std::string_view loginusers) {
  auto top = parseTextKv(loginusers);
  if (!top.ok()) return std::nullopt;
  for (const TextKv& users : *top) {
    if (!users.table || !sameAsciiCase(users.key, "users")) continue;
    for (const TextKv& user : users.fields) {
      if (!user.table) continue;
      const TextKv* recent = user.find("MostRecent");
      if (recent && !recent->table && recent->value == "1")
        if (auto folder = accountFolder(user.key)) return folder;
    }
  }
  return std::nullopt;
}

namespace {

// The text of a shortcut's Exe without the quotes Steam puts around it, for comparing.
std::string_view unquoted(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

bool samePath(std::string_view a, std::string_view b, bool caseless) {
  a = unquoted(a);
  b = unquoted(b);
  return caseless ? lower(a) == lower(b) : a == b;
}

// Sets the field key of entry to f's type and value, where it is (its key as written kept), or
// at the end.
void put(BinKv& entry, BinKv f) {
  if (BinKv* had = entry.find(f.key)) {
    had->type = f.type;
    had->value = std::move(f.value);
    had->fields = std::move(f.fields);
    return;
  }
  entry.fields.push_back(std::move(f));
}

// A new entry as Steam makes one for a non-Steam game, with every field it writes.
BinKv newEntry(std::string key, const ShortcutGame& g) {
  return BinKv::table(std::move(key), {
                                          BinKv::number("appid", int32_t(shortcutId(g))),
                                          BinKv::text("AppName", g.name),
                                          BinKv::text("Exe", quotedPath(g.exe)),
                                          BinKv::text("StartDir", quotedPath(g.startDir)),
                                          BinKv::text("icon", g.icon),
                                          BinKv::text("ShortcutPath", ""),
                                          BinKv::text("LaunchOptions", ""),
                                          BinKv::number("IsHidden", 0),
                                          BinKv::number("AllowDesktopConfig", 1),
                                          BinKv::number("AllowOverlay", 1),
                                          BinKv::number("OpenVR", 0),
                                          BinKv::number("Devkit", 0),
                                          BinKv::text("DevkitGameID", ""),
                                          BinKv::number("DevkitOverrideAppID", 0),
                                          BinKv::number("LastPlayTime", 0),
                                          BinKv::text("FlatpakAppID", ""),
                                          BinKv::table("tags"),
                                      });
}

bool holdsNul(const ShortcutGame& g) {
  for (const std::string* s : {&g.name, &g.exe, &g.startDir, &g.icon})
    if (s->find('\0') != std::string::npos) return true;
  return false;
}

}  // namespace

Result<std::string> addShortcuts(std::string_view file, const std::vector<ShortcutGame>& games, bool caseless) {
  std::vector<BinKv> top;
  if (file.empty()) {
    top.push_back(BinKv::table("shortcuts"));
  } else {
    auto read = parseBinKv(file);
    if (!read.ok()) return read.error();
    top = std::move(*read);
  }
  BinKv* list = nullptr;
  for (BinKv& f : top)
    if (f.type == BinKv::map && sameAsciiCase(f.key, "shortcuts")) {
      list = &f;
      break;
    }
  if (!list) return Error("it holds no list of shortcuts");

  // New entries are numbered after the highest number among the keys (Steam numbers them from 0).
  uint64_t next = 0;
  for (const BinKv& e : list->fields) {
    uint64_t n = 0;
    auto [end, ec] = std::from_chars(e.key.data(), e.key.data() + e.key.size(), n);
    if (ec == std::errc() && end == e.key.data() + e.key.size() && n < 0xffffffffULL && n + 1 > next) next = n + 1;
  }

  for (const ShortcutGame& g : games) {
    if (holdsNul(g)) return Error("a game's name or path holds a NUL character");
    BinKv* own = nullptr;
    for (BinKv& e : list->fields) {
      if (e.type != BinKv::map) continue;
      const BinKv* exe = e.find("Exe");
      if (exe && exe->type == BinKv::string && samePath(exe->value, g.exe, caseless)) {
        own = &e;
        break;
      }
    }
    if (!own) {
      list->fields.push_back(newEntry(std::to_string(next++), g));
      continue;
    }
    put(*own, BinKv::number("appid", int32_t(shortcutId(g))));
    put(*own, BinKv::text("AppName", g.name));
    put(*own, BinKv::text("Exe", quotedPath(g.exe)));
    put(*own, BinKv::text("StartDir", quotedPath(g.startDir)));
    const BinKv* icon = own->find("icon");
    if (!icon || icon->type != BinKv::string || icon->value.empty()) put(*own, BinKv::text("icon", g.icon));
  }
  return encodeBinKv(top);
}
