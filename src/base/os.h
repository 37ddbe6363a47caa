// The one place portable code learns which system it was built for.
#pragma once

#include "config.h"

// True in the Windows build: chooses the Windows forms of launchers, play, shortcuts and paths.
inline constexpr bool onWindows = RECOMP_WINDOWS != 0;
// The path separator of this build.
inline constexpr char pathSep = onWindows ? '\\' : '/';
