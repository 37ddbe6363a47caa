// Pieces of starting a command that are plain text work, kept apart from the process calls so
// that both systems' rules can be tested anywhere: the Windows command-line composition, the
// environment merge and the search-path lookup (the lookup itself is per system).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace term {

// One argument quoted by the rules that CommandLineToArgvW reverses. With cmdSafe the argument
// is also enclosed in quotes when it holds a character that cmd.exe treats specially
// (& | < > ^ ( ) % ! , ; =), so that cmd never reads it as a second command or a split name.
std::string winQuote(std::string_view arg, bool cmdSafe = false);
// The full program path (quoted only when empty, holding blanks or control characters, or
// beginning with a quote; quotes inside it dropped) followed by the quoted arguments, joined by
// single spaces.
std::string winCommandLine(std::string_view path, const std::vector<std::string>& args, bool cmdSafe = false);

// Whether a program is run by cmd.exe: cmd itself, or a command script (.cmd or .bat), by its
// file name in any case. Its arguments then need the cmdSafe quoting, and cmd expands %NAME% in
// them whatever the quoting.
bool cmdLike(std::string_view program);

// The name of an environment entry "NAME=value" (a leading "=" belongs to the name, as in the
// "=C:=C:\" entries of Windows).
std::string_view envName(std::string_view entry);
// base with extra appended at the end; an entry of base (or an earlier one of extra) whose name
// an entry of extra repeats is dropped, so that the appended value is the one every reader sees.
// Names compare without regard to ASCII case when ignoreCase (Windows).
std::vector<std::string> mergeEnv(const std::vector<std::string>& base, const std::vector<std::string>& extra,
                                  bool ignoreCase);

// The full path of a program: a name with a folder part is tried as it stands; a bare name is
// searched in the folders of the search path (on Windows also with the executable extensions).
Result<std::string> lookPath(const std::string& name);

}  // namespace term
