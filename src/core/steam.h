// Steam on this computer as "Add to Steam" meets it: the root that holds this user's Steam files,
// the accounts whose shortcuts to change, whether Steam runs (it rewrites its shortcuts when it
// exits, so nothing may be written meanwhile), and whether to offer the button at all. Everything
// here reads the file system, the registry or the process table: never on the UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

// The largest shortcuts.vdf and loginusers.vdf read (real ones are kilobytes; a thousand
// shortcuts take half a megabyte).
inline constexpr uint64_t steamFileMax = 16u << 20;

// The Steam root that the search finds first (steamRoots, in its order) holding a userdata
// folder; else the first that holds the Steam client itself (steam.exe on Windows, steam.sh
// elsewhere: installed, but never signed in to); nullopt when Steam is not installed.
std::optional<std::string> steamRoot();
// True when "Add to Steam" is offered: Steam is installed for this user (steamRoot) and this
// program does not run under Wine or Proton, where the registry and Steam's folders are the
// prefix's (Steam itself started the installer there).
bool steamOffered();
// The accounts of root whose shortcuts to change, as their folders in root/userdata: the one that
// config/loginusers.vdf names as the last signed in; without such an entry, every account folder
// in userdata (a name of digits other than 0), in byte order. Empty when there is none.
std::vector<std::string> steamAccounts(const std::string& root);
// True while Steam runs: on Windows the process that HKCU\Software\Valve\Steam\ActiveProcess's
// pid names is a live steam.exe; elsewhere the process that ~/.steam/steam.pid names is a live
// process called steam.
bool steamRuns();
// The bytes of one of Steam's files: "" when it does not exist; an error when it cannot be read,
// is not a regular file, or is longer than max bytes. The error's text is the reason alone (the
// system's words), without the path.
Result<std::string> readSteamFile(const std::string& path, uint64_t max = steamFileMax);
