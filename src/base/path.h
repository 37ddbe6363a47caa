// Lexical path operations by the platform's rules: cleaning, joining, last element, folder and
// extension. The *For forms take the rules as an argument so that both sets can be tested anywhere.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/os.h"

// Collapses repeated separators, resolves "." and ".." textually and drops a trailing separator;
// with Windows rules every slash becomes a backslash, a drive or UNC prefix is kept apart, and a
// relative path that would come out as a drive path ("a\..\D:") keeps ".\" in front.
std::string cleanFor(bool win, std::string_view p);
// Joins the non-empty pieces with the separator and cleans the result. With Windows rules a bare
// drive such as "D:" joined with a name gives "D:\name" (the drive's root), never "D:name".
std::string joinFor(bool win, std::initializer_list<std::string_view> parts);
// The last element (trailing separators dropped); "." for the empty path.
std::string baseFor(bool win, std::string_view p);
// Everything but the last element, cleaned.
std::string dirFor(bool win, std::string_view p);
// The length of a leading volume name ("C:", "\\host\share"); 0 with POSIX rules.
size_t volumeLenFor(bool win, std::string_view p);
bool isSepFor(bool win, char c);
// A bare drive ("D:", "d:") with Windows rules becomes that drive's root ("D:\"): on its own it
// names the drive's current folder, which belongs to the process (its current folder when that is
// on the drive, else the "=D:" variable of its environment), never the folder meant. Every other
// path, and every path with POSIX rules, comes back unchanged.
std::string driveRootFor(bool win, std::string_view p);

inline std::string clean(std::string_view p) { return cleanFor(onWindows, p); }
inline std::string join(std::initializer_list<std::string_view> parts) { return joinFor(onWindows, parts); }
inline std::string base(std::string_view p) { return baseFor(onWindows, p); }
inline std::string dir(std::string_view p) { return dirFor(onWindows, p); }
inline bool isSep(char c) { return isSepFor(onWindows, c); }
inline std::string driveRoot(std::string_view p) { return driveRootFor(onWindows, p); }

// The extension of the last element: from its last "." to the end, dot included; "" without one.
std::string ext(std::string_view p);
// The last element of a slash-separated path (trailing slashes dropped first); "." for "".
std::string baseSlash(std::string_view p);
