// The game's manifest compiled into the installer, and the small saved state kept between runs.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/color.h"
#include "base/error.h"

struct Source {
  std::string Repo;  // owner/name
  std::string Ref;   // branch or commit id
  std::string Dir;   // folder under the build root
};

// A release of the game that the recomp knows, by the SHA-256 of some of its files.
struct Variant {
  std::string Name;  // as the player knows it ("English 1.1")
  // Each file's path relative to the game folder, its separators written as "/" whatever the
  // manifest used, mapped to its digest in 64 lower-case hexadecimal digits. The paths are looked
  // up without regard to case; no two of one release name the same file.
  std::map<std::string, std::string> Sha256;
};

struct GameSpec {
  std::string Name;
  std::vector<std::string> Files;     // each entry: alternatives separated by "|"
  std::string Steam;                  // folder under steamapps/common; "" for none
  std::vector<std::string> Registry;  // registry values that may hold the folder
  // The releases the recomp knows, in the manifest's order; empty when the manifest names none
  // (then no file is hashed).
  std::vector<Variant> Variants;
};

struct Manifest {
  std::string Title;
  std::string Repo;
  std::string Accent;
  std::map<std::string, std::string> Note;
  GameSpec Game;
  std::vector<Source> Sources;
  std::map<std::string, std::vector<std::string>> Setup;
  std::string Play;

  // The last element of Repo: names the build folder, the state file and the build logs.
  std::string name() const;
  // Why no build can run on this system: "This installer has no setup command for Linux." (the
  // system's name capitalised) when Setup has no command for it; "" when it has one. Pure: known
  // before anything is downloaded.
  std::string noSetup() const;

  // Game detection (detect.cpp).
  bool isGame(const std::string& dir) const;
  std::string filesText() const;
  // The folder found and the words saying where (registry values, Steam libraries, the
  // launchers' records (installed.h), then discs and removable media); two empty texts when
  // nothing is found. May block on a dead mount: start-up
  // runs it on a background task.
  std::pair<std::string, std::string> findGame() const;
};

struct State {
  std::string Root;
  std::string Game;
  std::string Built;
};

// Parses the manifest; invalid JSON, a value of the wrong JSON type or a malformed "variants"
// (a release without a name or without files, a digest that is not 64 hexadecimal digits, a path
// that is not inside the game folder, two names for one file, two releases of one name) is an
// error that says what and where.
Result<Manifest> loadManifest(std::string_view bytes);
// The embedded "game/launcher.json".
Result<std::string> gameFS(const std::string& name);

// The value for this system's key ("windows" on Windows), else "default", else empty.
std::string perOS(const std::map<std::string, std::string>& m);
std::vector<std::string> perOS(const std::map<std::string, std::vector<std::string>>& m);

// The accent colour of "#rrggbb" (one "#" optional); nullopt when it does not parse.
std::optional<Color> parseAccent(const std::string& accent);
inline constexpr Color defaultAccent = rgb(208, 52, 44);

// The user's home folder; "." when unknown.
std::string home();
// The state file's path for a manifest name: configuration folder (else home), "vostrel", name.json.
std::string statePath(const std::string& name);
// Applies the keys present in a state file's JSON to st; false (st untouched) when it is not an
// object of JSON. On Windows a root or game that is a bare drive ("D:") is read as its root ("D:\").
bool parseState(std::string_view json, State& st);
// Loads the state file at path over st as parseState does (a file that is missing or not a JSON
// object leaves st as it was), after removing the temporary files that saves killed part-way
// left beside it. Reports nothing.
void loadStateFile(const std::string& path, State& st);
// The state file's exact form: three keys, two-space indent, no newline at the end.
std::string encodeState(const State& st);
// JSON string literal with standard escaping; invalid UTF-8 bytes become U+FFFD.
std::string jsonQuote(std::string_view s);
