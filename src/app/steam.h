// "Add to Steam": every launcher of the build as a non-Steam game in Steam's library, for the
// account last signed in (or every account when none is named), with artwork that the installer
// draws itself; never while Steam runs, since Steam writes its shortcuts back when it exits.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/color.h"
#include "gfx/fallback.h"
#include "gfx/font.h"
#include "ui/artwork.h"

inline constexpr const char* steamRunsNotice =
    "Close Steam, then press \"Add to Steam\" again: Steam rewrites its shortcuts when it closes.";
inline constexpr const char* steamNoAccountNotice =
    "Steam has no account on this computer yet. Start Steam and sign in first.";
// "Added to Steam: 2 games. Start Steam to see them." ("1 game" for one).
std::string steamAddedNotice(size_t games);

// What the task works on, copied from the record when the button is pressed.
struct SteamWork {
  std::vector<std::string> launchers;
  Color accent;
  std::array<FontSource, 3> fonts;
  std::shared_ptr<FontFallback> fallback;  // may be null: characters the fonts lack are boxes
};

// The PNG of one picture for the game name (ui/artwork.h), drawn and encoded on the calling
// thread with faces of its own. With a fallback, it first waits (a few seconds at most) for the
// system fonts that the name needs.
std::string artPng(ArtKind kind, const std::string& name, const SteamWork& w);

// Adds w's launchers to Steam on the calling thread (a task: it reads and writes Steam's files)
// and gives the notice that says what came of it: steamRunsNotice, steamNoAccountNotice,
// steamAddedNotice, or "Could not add to Steam: FILE: REASON" naming the file that could not be
// read, taken or written. Every account's shortcuts.vdf is read and checked before anything is
// written; artwork already in the grid folder (Steam's own or the player's) is never replaced.
std::string addToSteam(const SteamWork& w);
