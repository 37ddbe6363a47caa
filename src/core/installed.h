// The search of the launchers' own install records for the game: every Steam app, GOG's and
// Epic's records and the installed programs on Windows; on Linux the installed programs of every
// Wine prefix, Heroic's and Lutris's records, then the programs folders of every Wine prefix.
// Everything here only reads, and the whole search is bounded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

struct Manifest;

// What one search did, for the benchmark and the tests.
struct InstalledStats {
  size_t folders = 0;  // folders tested with isGame
  size_t files = 0;    // record files read
  size_t bytes = 0;    // bytes read from them
};

// The most a search does: folders tested in all, record files read, bytes of one record file
// (a longer one is read up to this), bytes of all.
inline constexpr size_t maxFoldersTested = 4000;
inline constexpr size_t maxRecordFiles = 2000;
inline constexpr size_t maxRecordBytes = 4 << 20;
inline constexpr size_t maxRegistryFileBytes = 32 << 20;
inline constexpr size_t maxBytesRead = 256 << 20;

// The first folder that the records name (and that holds m's game, by foundGame) with the words
// saying where it was found, in this order; two empty texts when none does:
//   every folder in steamapps/common of every Steam library   "Found in your Steam library"
//   Windows: GOG's HKLM\SOFTWARE\GOG.com\Games\* "path", both views   "Found in your GOG library"
//   Windows: Epic's %ProgramData%\Epic\EpicGamesLauncher\Data\Manifests\*.item
//                                                               "Found in your Epic Games library"
//   Windows: the Uninstall keys' "InstallLocation" (HKLM in both views, HKCU); Linux: the same
//     keys, and GOG's, in the system.reg and user.reg of every Wine prefix
//                                                          "Found among your installed programs"
//   Linux: Heroic's GOG, legendary and sideloaded records, native and Flatpak, and legendary's
//     own                                                           "Found in your Heroic library"
//   Linux: the folder of each Lutris game's exe                      "Found in your Lutris library"
//   Linux: the folders one and two levels under Program Files, Program Files (x86) and GOG Games
//     in the drive_c of every Wine prefix (~/.wine, Heroic's, Lutris's, Bottles' bottles and
//     Steam's compatdata/*/pfx)                                  "Found in the Wine prefix PREFIX"
// A path in a record that is relative (it would be taken from the installer's own folder), names
// a network share, or lies on a drive the prefix does not map is passed over. Call it only with a
// manifest whose Files list is not empty: without one every folder would pass for the game.
std::pair<std::string, std::string> findInstalled(const Manifest& m, InstalledStats* stats = nullptr);

// A folder named by a record, in the form the search tests it: surrounding white space and double
// quotes dropped (installers write InstallLocation both ways), trailing separators dropped, and
// cleaned; "" for one that is empty or not absolute by this system's rules (on Windows a drive
// path such as "D:\Games", "\\?\" in front allowed; a network share is refused, as a share that
// is gone would hold the search up for as long as the network takes to say so).
std::string recordFolder(std::string_view p);
