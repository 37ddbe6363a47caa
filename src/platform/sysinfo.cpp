// Reading an os-release file: the same on every system, so that it can be tested and fuzzed
// everywhere.
#include "platform/sysinfo.h"

namespace {

constexpr size_t maxValue = 200;

// value as os-release quotes it; false when it is not well formed.
bool unquote(std::string_view v, std::string* out) {
  out->clear();
  if (v.empty()) return true;
  char q = v.front();
  if (q != '"' && q != '\'') {
    // Unquoted: no white space or quoting characters in it.
    for (char c : v)
      if (c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\\' || c == '$' || c == '`') return false;
    *out = std::string(v);
    return true;
  }
  if (v.size() < 2 || v.back() != q) return false;
  std::string_view in = v.substr(1, v.size() - 2);
  for (size_t i = 0; i < in.size(); i++) {
    char c = in[i];
    if (q == '\'') {
      if (c == '\'') return false;
      *out += c;
      continue;
    }
    if (c == '"') return false;
    if (c == '\\') {
      if (i + 1 >= in.size()) return false;
      char n = in[i + 1];
      if (n == '"' || n == '\\' || n == '$' || n == '`') {
        *out += n;
        i++;
        continue;
      }
      *out += c;
      continue;
    }
    if (c == '$' || c == '`') return false;
    *out += c;
  }
  return true;
}

}  // namespace

std::string osReleaseValue(std::string_view text, std::string_view key) {
  std::string found;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || line.substr(0, eq) != key) continue;
    std::string v;
    // A later assignment wins, as a shell that sources the file would have it.
    found = unquote(line.substr(eq + 1), &v) ? v : "";
  }
  std::string out;
  for (char c : found.substr(0, maxValue)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  return out;
}
