// Steam's shortcuts to non-Steam games as data: the id Steam gives one, the account that
// config/loginusers.vdf names as the last one signed in, and the shortcuts.vdf that results from
// adding games to one (entries already there kept byte for byte, the same program never twice).
// Pure functions over bytes; the files are read and written by their callers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

// SteamID64 of account 0 of the public universe: an account's folder in userdata is its
// SteamID64 minus this.
inline constexpr uint64_t steamIdBase = 76561197960265728ULL;

// The id Steam computes for a non-Steam game, and names its artwork by: the CRC-32 of exe (as
// the shortcut stores it, quotes included) followed by name, with the top bit set.
uint32_t shortcutId(std::string_view exe, std::string_view name);

// The account folder (its number in decimal) of a SteamID64 written in decimal; nullopt for a
// text that is not one (not digits, below the base, or past the 32 bits an account number has),
// and for account 0, which no one signs in as.
std::optional<std::string> accountFolder(std::string_view steamId64);
// The account folder of the entry of a loginusers.vdf text whose MostRecent is "1" (names of keys
// in any case); nullopt when the text cannot be read or names none.
std::optional<std::string> mostRecentAccount(std::string_view loginusers);

// One game to add: its name in the library (AppName), the program with its folder, and the icon.
struct ShortcutGame {
  std::string name;
  std::string exe;       // the program's path, unquoted
  std::string startDir;  // its folder, unquoted
  std::string icon;      // a picture's path; "" for Steam's own
};
// path in double quotes, as Steam stores Exe and StartDir.
std::string quotedPath(std::string_view path);
// The id of game as Steam will compute it from the entry written for it.
uint32_t shortcutId(const ShortcutGame& game);

// The bytes of shortcuts.vdf with games added, from file, the bytes it holds now ("" for a file
// that is missing or empty). Every entry already there stays as it was, in its place; an entry
// whose Exe names the same program (quotes aside; case aside too where caseless, as on Windows)
// is the game's own: its appid, AppName, Exe and StartDir are set again (and its icon, if it has
// none), every other field of it kept (launch options, tags, play time, fields unknown here). The
// other games get new entries at the end, numbered after the highest number there. An error says
// why file cannot be taken (damaged, or not a list of shortcuts); games' texts must hold no NUL.
Result<std::string> addShortcuts(std::string_view file, const std::vector<ShortcutGame>& games, bool caseless);
