// Game detection beside the manifest's own methods: one Files entry tested in a folder, the
// Steam library list and the Steam library folders in search order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True when the entry f (alternatives separated by "|"; a plain relative path, or a name pattern
// matched without regard to case against the files directly in dir) is satisfied in dir.
bool hasFile(const std::string& dir, std::string_view f);

struct Manifest;

// Whether dir holds m's game and can be kept as the game folder: a folder whose path is not valid
// UTF-8 (a name made under another encoding) cannot be written into the saved state, which is
// JSON text, and is passed over with a line in the program log saying why.
bool foundGame(const Manifest& m, const std::string& dir);

// The values of the "path" entries of a libraryfolders.vdf text, in order, as written (doubled
// backslashes still doubled): every non-overlapping match of "path", white space, then a
// quoted value of one or more characters.
std::vector<std::string> vdfPath(std::string_view text);

// The Steam roots that are folders, in search order: the registry's two values, then the fixed
// folder; on Linux then the usual Steam folders in the home folder (its own links, native,
// Debian's package, Flatpak, Snap). Repeats are kept (the links usually name another root).
std::vector<std::string> steamRoots();
// Each Steam root followed by the libraries its steamapps/libraryfolders.vdf lists. Repeats are
// kept.
std::vector<std::string> steamLibraries();
