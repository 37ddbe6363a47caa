// Reaching the real windows of a program under test: finding a top-level window by its title and
// closing a message box the way a user would.
#pragma once

#include <string>

// Whether a display is there for windows at all.
bool haveDisplay();
// Presses the default button of the message box titled caption, if one is open, and only of
// process pid when pid is not 0 (tests running side by side must not answer each other's boxes);
// true when it did.
bool answerMessageBox(const std::string& caption, long long pid = 0);
