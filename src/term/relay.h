// The console go-between of the Windows runner (relay_windows.cpp), for proc_windows.cpp alone.
#pragma once

#include <string>

#include "base/error.h"

namespace term {

// Whether a program under a pseudo console needs the go-between to get the console as its
// standard handles: under Wine (which leaves them null), never on Windows itself (which gives it
// them).
bool needGoBetween();
// The command line that runs the setup's command line through the go-between: this program's
// own executable, the go-between's marker, then the setup's line unchanged.
Result<std::wstring> goBetweenLine(const std::wstring& setup);

}  // namespace term
