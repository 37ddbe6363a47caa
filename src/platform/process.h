// Whether a process of a given name is alive: the check behind "is Steam running", made from the
// process id that a program leaves in a file or in the registry. One implementation per system.
#pragma once

#include <cstdint>
#include <string_view>

// True while the process pid runs and its program is named name: on Windows the file name of its
// executable ("steam.exe", compared without regard to case); elsewhere the kernel's name of the
// process (/proc/PID/comm, "steam"; the kernel keeps 15 bytes of it, so a longer name is compared
// by those). A process that has ended (a zombie included), a pid of 0 or below, and one that
// cannot be looked at give false. Reads the system's process table: never on the UI thread.
bool liveProcessNamed(int64_t pid, std::string_view name);
