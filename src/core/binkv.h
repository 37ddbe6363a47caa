// Valve's binary KeyValues, as Steam keeps its shortcuts.vdf: each field is a type byte, a key
// ending in NUL and a value; a map's fields end with the byte 0x08, and so does the list of
// fields that makes the whole file. Every field keeps its value's bytes as they were read, so a
// file read and written again comes out the same, byte for byte, whatever names its fields have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

struct BinKv {
  // The types Steam writes (Valve's KeyValues types; 0x05, wide text, is never written to a file
  // by Steam and is refused, as is anything else).
  enum Type : uint8_t {
    map = 0x00,
    string = 0x01,
    int32 = 0x02,
    float32 = 0x03,
    pointer = 0x04,
    color = 0x06,
    uint64 = 0x07,
    int64 = 0x0a,
  };
  static constexpr uint8_t end = 0x08;

  uint8_t type = map;
  std::string key;
  // A string's bytes without its NUL; a number's 4 or 8 bytes as stored (little-endian).
  std::string value;
  std::vector<BinKv> fields;  // a map's fields, in order

  static BinKv text(std::string key, std::string value);
  static BinKv number(std::string key, int32_t v);
  static BinKv table(std::string key, std::vector<BinKv> fields = {});

  // The first field named key, ASCII case ignored (Steam has written "appname" and "AppName");
  // nullptr when there is none.
  BinKv* find(std::string_view key);
  const BinKv* find(std::string_view key) const;
  // The value of an int32 field; nullopt for another type.
  std::optional<int32_t> int32Value() const;
};

// What parseBinKv accepts at most: maps nested this deep (shortcuts.vdf has four levels), and
// this many fields in all (a field costs about a hundred bytes of memory, so a hostile file of
// three-byte fields cannot take gigabytes).
inline constexpr size_t binKvMaxDepth = 32;
inline constexpr size_t binKvMaxFields = 1000000;

// The fields of a whole file: its list up to its end byte, which must be the file's last. The
// error says at which byte what is wrong ("damaged at byte 57: a field of unknown type 0x09").
Result<std::vector<BinKv>> parseBinKv(std::string_view bytes);
// The bytes of a list of fields, its end byte included. Keys and string values must hold no NUL.
std::string encodeBinKv(const std::vector<BinKv>& fields);
