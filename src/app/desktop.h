// Desktop shortcuts for the launchers: shell links on the desktop and in the Start menu on
// Windows, desktop-entry files elsewhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A lower-case file-name part: s lower-cased, every run of characters other than a-z and 0-9
// made one "-", and the "-" at both ends removed.
std::string slug(std::string_view s);

// The name of the game's folder in the Start menu: title without the characters that a Windows
// file name cannot hold (and control characters), blanks collapsed, trailing dots and blanks
// dropped; fallback when nothing is left.
std::string menuFolderName(std::string_view title, std::string_view fallback);

// The six lines of a desktop entry for a launcher: its name, full path and folder, each written
// by the Desktop Entry escaping rules so that the desktop takes them literally.
std::string desktopEntry(const std::string& name, const std::string& path, const std::string& folder);
