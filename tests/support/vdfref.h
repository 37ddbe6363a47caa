// The tests' own binary KeyValues, written from Valve's description of the format and sharing
// nothing with the installer's: an encoder that lays out a shortcuts.vdf as Steam writes one,
// and a decoder that reads one back, each field with the byte range it came from.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace vdf {

inline std::string cstr(const std::string& s) { return s + std::string(1, '\0'); }

// One field's bytes: type byte, key, value.
inline std::string str(const std::string& key, const std::string& value) { return "\x01" + cstr(key) + cstr(value); }
inline std::string i32(const std::string& key, int32_t v) {
  std::string out = "\x02" + cstr(key);
  for (int i = 0; i < 4; i++) out.push_back(char(uint8_t(uint32_t(v) >> (8 * i))));
  return out;
}
inline std::string f32(const std::string& key, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  std::string out = "\x03" + cstr(key);
  for (int i = 0; i < 4; i++) out.push_back(char(uint8_t(u >> (8 * i))));
  return out;
}
inline std::string u64(const std::string& key, uint64_t v) {
  std::string out = "\x07" + cstr(key);
  for (int i = 0; i < 8; i++) out.push_back(char(uint8_t(v >> (8 * i))));
  return out;
}
inline std::string map(const std::string& key, std::initializer_list<std::string> fields) {
  std::string out = std::string(1, '\0') + cstr(key);
  for (const std::string& f : fields) out += f;
  return out + "\x08";
}
// A whole file: its fields, then the end of its list.
inline std::string file(std::initializer_list<std::string> fields) {
  std::string out;
  for (const std::string& f : fields) out += f;
  return out + "\x08";
}

struct Node {
  uint8_t type = 0;
  std::string key;
  std::string text;  // a string's value
  int64_t number = 0;  // an int32's (signed) or a uint64's value
  std::vector<Node> fields;
  size_t begin = 0, end = 0;  // the field's bytes in the file

  const Node* at(const std::string& k) const {
    for (const Node& n : fields)
      if (n.key == k) return &n;
    return nullptr;
  }
};

// Reads fields from at up to an end byte; false (out incomplete) on anything it does not know.
inline bool read(const std::string& b, size_t& at, std::vector<Node>& out) {
  auto name = [&](std::string& s) {
    size_t nul = b.find('\0', at);
    if (nul == std::string::npos) return false;
    s = b.substr(at, nul - at);
    at = nul + 1;
    return true;
  };
  while (at < b.size()) {
    Node n;
    n.begin = at;
    n.type = uint8_t(b[at++]);
    if (n.type == 8) return true;
    if (!name(n.key)) return false;
    if (n.type == 0) {
      if (!read(b, at, n.fields)) return false;
    } else if (n.type == 1) {
      if (!name(n.text)) return false;
    } else if (n.type == 2 || n.type == 3 || n.type == 7) {
      size_t len = n.type == 7 ? 8 : 4;
      if (b.size() - at < len) return false;
      uint64_t u = 0;
      for (size_t i = 0; i < len; i++) u |= uint64_t(uint8_t(b[at + i])) << (8 * i);
      n.number = n.type == 2 ? int64_t(int32_t(uint32_t(u))) : int64_t(u);
      at += len;
    } else {
      return false;
    }
    n.end = at;
    out.push_back(std::move(n));
  }
  return false;
}

// The fields of a whole file; empty when it does not read to its very end.
inline std::vector<Node> decode(const std::string& b) {
  std::vector<Node> out;
  size_t at = 0;
  if (!read(b, at, out) || at != b.size()) return {};
  return out;
}

// The entries of a shortcuts.vdf, in order; empty when it holds none or does not read.
inline std::vector<Node> shortcuts(const std::string& b) {
  std::vector<Node> top = decode(b);
  if (top.size() != 1 || top[0].key != "shortcuts" || top[0].type != 0) return {};
  return top[0].fields;
}

// A text form of the fields, one a line, for messages and reports.
inline std::string dump(const std::vector<Node>& fields, int indent = 0) {
  std::string out, pad(size_t(indent) * 2, ' ');
  for (const Node& n : fields) {
    out += pad + "\"" + n.key + "\"";
    if (n.type == 0) out += "\n" + pad + "{\n" + dump(n.fields, indent + 1) + pad + "}\n";
    else if (n.type == 1) out += " \"" + n.text + "\"\n";
    else if (n.type == 2) out += " int32 " + std::to_string(n.number) + "\n";
    else if (n.type == 3) out += " float32 bits " + std::to_string(n.number) + "\n";
    else out += " uint64 " + std::to_string(uint64_t(n.number)) + "\n";
  }
  return out;
}

}  // namespace vdf
