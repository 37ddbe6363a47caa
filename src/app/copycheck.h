// Which known release of the game the game folder holds, as the UI thread keeps it: the check
// under way (its figures shared with its task) or its answer, and the texts that the start screen
// and the build log make of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/variant.h"

struct CopyCheck {
  enum class Is { none, checking, known, unknown };
  Is is = Is::none;
  std::string folder;   // the folder checked (or being checked)
  std::string release;  // known: the release's name
  std::string differs;  // unknown: the file that differs, as found on disk
  std::chrono::steady_clock::time_point began;  // checking: when the check started
  std::shared_ptr<CopyProgress> progress;       // checking: its figures and its stop
  uint64_t serial = 0;  // checks started so far: only the newest one's answer is taken
};

// How long a check runs before the start screen shows its figures.
inline constexpr std::chrono::milliseconds copyFiguresAfter{500};

// What the start screen says of the copy in the note's place, or "" for nothing (the note then
// shows): the unknown copy's warning (warns set), or the figures of a check that has run for
// longer than copyFiguresAfter at now.
std::string copyNote(const CopyCheck& c, std::string_view gameName, std::chrono::steady_clock::time_point now,
                     bool* warns);
// What found gets: " (English 1.1)" for a known release, else "".
std::string copyFound(const CopyCheck& c);
// What the build log's header says of the release found ("English 1.1", "unknown (…)"); "" when
// the manifest knows no release (then nothing is checked and the header has no such line).
std::string releaseText(const CopyCheck& c, bool anyKnown);
