// Links to folders for the tests of the checks that resolve them, made the way this system lets a
// user make one: a symbolic link (under Wine, one of the host's, as a Proton player's folders
// have them).
#pragma once

#include <string>

// Makes link a link to the folder target. "" when it was made; else why not, naming the gap of
// this system for this user (for the test's skip message).
std::string linkFolder(const std::string& target, const std::string& link);
