// Reaching the real windows of a program under test: finding a top-level window by its title and
// closing a message box the way a user would.
#pragma once

#include <string>

// Whether a display is there for windows at all.
bool haveDisplay();
// Presses the default button of the message box titled caption, if one is open; true when it did.
bool answerMessageBox(const std::string& caption);
