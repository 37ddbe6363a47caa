// The program's own log "launcher.log" (one line per event, each line opening and closing the
// file) and the one way out for errors the installer cannot go on from.
#pragma once

#include <cstdint>
#include <string>

#include "core/error.h"
#include "core/fixedtext.h"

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

// The lines of a crash as crashed and fatal write them, built without allocating for the path
// after a native fault: the crash entry ("panic: %v\n%s" and its time stamp, ending in a line
// feed), the stopped line, and the text of the message box. now is seconds since 1970 (UTC),
// offset the local time's offset from UTC in seconds.
void panicEntry(FixedText& out, int64_t now, long offset, const char* what, const char* stack);
void stoppedLine(FixedText& out, int64_t now, long offset, const char* what);
void stoppedBox(FixedText& out, const char* what, const char* logFile);
