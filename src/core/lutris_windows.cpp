// Lutris is a Linux launcher: on Windows no game file is read (and no YAML library is linked).
#include "core/lutris.h"

std::optional<LutrisGame> lutrisGame(std::string_view) { return std::nullopt; }
