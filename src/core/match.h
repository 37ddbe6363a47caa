// File-name patterns by the shell rules: "*" any run of characters other than a separator, "?"
// one such character, "[...]" a set with ranges, negated by a leading "^". With Windows rules the
// backslash is a separator and never an escape; elsewhere it makes the next character literal.
// The *For forms take the rules as an argument so that both sets can be tested anywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/os.h"

// True when the whole pattern is well formed (every "[" has its "]", no dangling escape).
bool validPatternFor(bool win, std::string_view pattern);
// True when pattern matches all of name. A malformed pattern matches nothing. Characters are
// code points of UTF-8; the comparison is exact (callers lower-case both sides when case must
// not matter).
bool matchFor(bool win, std::string_view pattern, std::string_view name);
// True when p holds a character that makes it a pattern ("*", "?", "[", and the escape "\"
// except with Windows rules).
bool hasMetaFor(bool win, std::string_view p);

inline bool validPattern(std::string_view pattern) { return validPatternFor(onWindows, pattern); }
inline bool match(std::string_view pattern, std::string_view name) { return matchFor(onWindows, pattern, name); }
inline bool hasMeta(std::string_view p) { return hasMetaFor(onWindows, p); }

// The paths that pattern names in the file system, metacharacters allowed in any element; case
// is significant. Files and folders alike, in the order of the listings (sorted by name); a
// pattern without metacharacters gives itself when it exists; a malformed one gives nothing.
// Folders that cannot be read count as empty.
std::vector<std::string> glob(const std::string& pattern);
// The paths that pattern names under the folder dir, which is taken literally: whatever its
// name holds ("[", "*", "?", a backslash), only the elements of pattern are matched. The pattern is
// relative to dir (a leading separator changes nothing) and is cleaned first, so ".." steps out
// of dir textually, as joining the two would. Otherwise as glob: literal elements before the
// first pattern element name a path that must exist, later ones must match a listed name exactly.
std::vector<std::string> globUnder(const std::string& dir, const std::string& pattern);
