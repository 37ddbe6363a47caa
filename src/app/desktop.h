// Desktop shortcuts for the launchers: shell links made by PowerShell on Windows, desktop-entry
// files elsewhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "term/term.h"

// A lower-case file-name part: s lower-cased, every run of characters other than a-z and 0-9
// made one "-", and the "-" at both ends removed.
std::string slug(std::string_view s);

// The PowerShell command that makes one .lnk per target on the desktop; the targets reach the
// script only through TARGETS, joined by "|".
term::Cmd shortcutCommand(const std::vector<std::string>& targets);

// The six lines of a desktop entry for a launcher: its name, full path and folder, each written
// by the Desktop Entry escaping rules so that the desktop takes them literally.
std::string desktopEntry(const std::string& name, const std::string& path, const std::string& folder);
