// The program's own log "launcher.log" (one line per event, each line opening and closing the
// file) and the one way out for errors the installer cannot go on from.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"

// The log file's path: configuration folder (else the temporary folder), "vostrel",
// "launcher.log". Makes the folder; a failure to make it is ignored.
std::string logPath();
// Appends one line: the local time in RFC 3339 form, a space, the formatted message. Silent.
void note(const char* fmt, ...) printfLike(1, 2);
// Logs the error, writes it to standard error, shows the message box and exits with status 1.
[[noreturn]] void fatal(const Error& e);
// The local time in RFC 3339 form with whole seconds and the zone offset ("Z" for UTC).
std::string rfc3339(int64_t unixSeconds);
// Installs the crash guard for every thread: an exception that escapes (std::terminate is
// reached at the throw, before any unwinding) ends in the crash entry with the stack of the
// throw, then fatal; a native fault (invalid memory access, stack overflow, division by zero,
// illegal instruction, abort) ends the same way from the fault's own stack (platform/crash.h).
void installGuard();
// Logs a crash value with the current stack and ends through fatal.
[[noreturn]] void crashed(const std::string& what);

