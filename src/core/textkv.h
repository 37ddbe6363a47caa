// Valve's text KeyValues, as Steam writes config/loginusers.vdf: keys and values are tokens,
// quoted ("...", with the escapes \n \t \\ \") or bare (ending at white space, a brace or a
// quote); a key followed by "{" opens a map of fields closed by "}". "//" starts a comment to the
// end of the line, and a bare token in square brackets after a value or a key ([$WIN32]) is a
// condition, read and passed over.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

struct TextKv {
  std::string key;
  std::string value;            // a value's text (escapes undone); "" for a map
  bool table = false;           // a map: its fields are in fields
  std::vector<TextKv> fields;

  // The first field named key, ASCII case ignored (Steam has written both "MostRecent" and
  // "mostrecent"); nullptr when there is none.
  const TextKv* find(std::string_view key) const;
};

// What parseTextKv accepts at most: maps nested this deep, and this many fields in all.
inline constexpr size_t textKvMaxDepth = 32;
inline constexpr size_t textKvMaxFields = 1000000;

// The fields of a whole text (a leading UTF-8 byte-order mark is passed over). The error says at
// which line what is wrong ("line 7: a quoted text that never ends").
Result<std::vector<TextKv>> parseTextKv(std::string_view text);
