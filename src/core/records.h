// The launchers' own JSON records of where they installed games, each read from its text alone:
// the folders (or Wine prefixes) that one record names, as written. A record that does not parse,
// or a field of another type, names nothing; the caller decides which paths it can use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The Epic Games Launcher's manifest of one installed game (a .item file): "InstallLocation".
std::vector<std::string> epicItemFolders(std::string_view json);
// Heroic's list of installed GOG games (gog_store/installed.json): the "install_path" of each
// entry of "installed".
std::vector<std::string> heroicGogFolders(std::string_view json);
// legendary's list of installed Epic games (installed.json, Heroic's copy or legendary's own): an
// object whose members are the games by their app names, each with "install_path".
std::vector<std::string> legendaryFolders(std::string_view json);
// Heroic's games added by hand (sideload_apps/library.json): for each entry of "games", its
// "folder_name", else the folder of its "install" "executable".
std::vector<std::string> heroicSideloadFolders(std::string_view json);
// Heroic's settings of one game (GamesConfig/APP.json, the settings under the game's app name):
// the "winePrefix" of each member that is an object.
std::vector<std::string> heroicGamePrefixes(std::string_view json);
// Heroic's own settings (config.json): "defaultSettings" "defaultWinePrefixDir", the folder that
// holds the prefixes Heroic makes for games.
std::vector<std::string> heroicPrefixFolders(std::string_view json);
