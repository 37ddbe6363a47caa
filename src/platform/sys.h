// Small system facilities: local time, stack traces, the message box, ending the process.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The broken-down local time of t and its offset from UTC in seconds.
void localTime(int64_t t, std::tm* out, long* offset);
// The current thread's stack, one frame a line, as far as the system tells it.
std::string stackTrace();
// Shows text in a message box captioned "recomp installer" with the error icon and waits until
// the user closes it. When no box can be shown (no display) it says why on standard error and
// returns at once.
void alert(const std::string& text);
// Ends the process at once with the status, abandoning every other thread.
[[noreturn]] void exitNow(int status);
// The command line as UTF-8, program path first (on Windows read from the wide command line, so
// a folder name outside the ANSI code page survives).
std::vector<std::string> commandLine(int argc, char** argv);
