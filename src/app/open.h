// Opening a file, folder or web page with the system's default handler.
#pragma once

#include <string>

// Starts the system's handler for path and returns at once; failures are silent.
void openWithSystem(const std::string& path);
