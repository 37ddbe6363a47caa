// Opening a file, a folder or a web page with the system's handler for it.
#pragma once

#include <string>

// Hands path (a file, a folder or an address) to the system's handler and returns at once;
// failures are silent.
void open(const std::string& path);
