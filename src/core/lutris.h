// Lutris's file of one game (GAMES/NAME.yml, YAML as PyYAML writes it): the game's executable and
// its Wine prefix, as written. Lutris runs on Linux alone: elsewhere no file reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct LutrisGame {
  std::string exe;     // game: exe (a Linux program or a Windows one in the prefix); "" for none
  std::string prefix;  // game: prefix (a Wine prefix); "" for none
};

// The "exe" and "prefix" texts of the file's "game" mapping; nullopt when the text is not YAML
// whose top is a mapping (or is too deeply nested to be a game's file: Lutris's own nest a few
// levels at most), or on a system without Lutris. A field that is not a text reads as "".
std::optional<LutrisGame> lutrisGame(std::string_view yaml);
