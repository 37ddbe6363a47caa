// The lines of a crash and of the fatal path, built in fixed buffers: shared by the log (which
// writes them through the allocator) and the crash guard (which may not allocate after a fault).
#pragma once

#include <cstdint>

#include "base/fixedtext.h"

// The message box's text of the fatal path: the lead, the reason, the details lead, the log file.
inline constexpr const char* stoppedBoxLead = "The installer stopped: ";
inline constexpr const char* stoppedBoxDetails = "\n\nDetails: ";

// The lines of a crash as crashed and fatal write them, built without allocating for the path
// after a native fault: the crash entry ("panic: %v\n%s" and its time stamp, ending in a line
// feed), the stopped line, and the text of the message box. now is seconds since 1970 (UTC),
// offset the local time's offset from UTC in seconds.
void panicEntry(FixedText& out, int64_t now, long offset, const char* what, const char* stack);
void stoppedLine(FixedText& out, int64_t now, long offset, const char* what);
void stoppedBox(FixedText& out, const char* what, const char* logFile);
