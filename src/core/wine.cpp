// Reading what a Wine prefix records: string values of its registry files as Wine escapes them,
// and the folders its drive letters map to.
#include "core/wine.h"

#include "base/path.h"
#include "base/utf8.h"
#include "core/lower.h"
#include "platform/fs.h"

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// UTF-16 units as UTF-8: a high surrogate followed by a low one is one character; any other
// surrogate is U+FFFD.
std::string fromUnits(const std::u16string& u) {
  std::string out;
  out.reserve(u.size());
  for (size_t i = 0; i < u.size(); i++) {
    char32_t c = u[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(u[i + 1]) - 0xDC00);
      i++;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = replacementChar;
    }
    appendRune(out, c);
  }
  return out;
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// s without its leading white space, as Wine's reader skips it.
std::string_view skipSpace(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && space(s[i])) i++;
  return s.substr(i);
}

// Whether key lies directly under parent (both lower-cased): parent, a backslash, then one part.
bool directlyUnder(std::string_view key, std::string_view parent) {
  if (key.size() <= parent.size() + 1 || key.compare(0, parent.size(), parent) != 0 || key[parent.size()] != '\\')
    return false;
  return key.find('\\', parent.size() + 1) == std::string_view::npos;
}

// Whether the key whose escaped name starts raw may lie under the parent whose escaped,
// lower-cased form (each backslash doubled, a doubled one after it) is esc. Wine escapes none of
// a parent's characters but the backslash, so a raw name that differs from esc by a plain
// character cannot name a key under it; one that differs by an escape (a letter written as \x61,
// which Wine never writes but reads) is left to the exact test. Most keys of a system.reg are
// passed over here without being decoded.
bool mayBeUnder(std::string_view raw, std::string_view esc) {
  for (size_t i = 0; i < esc.size();) {
    if (i >= raw.size()) return false;
    if (esc[i] == '\\') {  // a doubled backslash: the file must spell it so, or escape otherwise
      if (raw.substr(i, 2) == "\\\\") {
        i += 2;
        continue;
      }
      return raw[i] == '\\';
    }
    if (raw[i] == '\\') return true;
    char c = raw[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != esc[i]) return false;
    i++;
  }
  return true;
}

}  // namespace

std::optional<std::string> wineUnescape(std::string_view s, char end, size_t* used) {
  std::u16string u;
  size_t i = 0;
  while (i < s.size() && s[i] != end) {
    if (s[i] != '\\') {
      // Wine reads the file's bytes one by one as units: its own files are ASCII throughout, and
      // a byte above 0x7f (a file written by another tool) stands for the same Latin-1 unit.
      u.push_back(static_cast<unsigned char>(s[i++]));
      continue;
    }
    i++;
    if (i >= s.size()) return std::nullopt;  // a backslash at the very end escapes nothing
    char c = s[i];
    switch (c) {
      case 'a': u.push_back(u'\a'); i++; break;
      case 'b': u.push_back(u'\b'); i++; break;
      case 'e': u.push_back(u'\x1b'); i++; break;
      case 'f': u.push_back(u'\f'); i++; break;
      case 'n': u.push_back(u'\n'); i++; break;
      case 'r': u.push_back(u'\r'); i++; break;
      case 't': u.push_back(u'\t'); i++; break;
      case 'v': u.push_back(u'\v'); i++; break;
      case 'x': {
        i++;
        if (i >= s.size() || hexDigit(s[i]) < 0) {
          u.push_back(u'x');
          break;
        }
        char16_t v = 0;
        for (int k = 0; k < 4 && i < s.size() && hexDigit(s[i]) >= 0; k++) v = char16_t(v * 16 + hexDigit(s[i++]));
        u.push_back(v);
        break;
      }
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
        char16_t v = 0;
        for (int k = 0; k < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; k++) v = char16_t(v * 8 + (s[i++] - '0'));
        u.push_back(v);
        break;
      }
      default:
        u.push_back(static_cast<unsigned char>(c));
        i++;
        break;
    }
  }
  if (i >= s.size()) return std::nullopt;
  if (used) *used = i + 1;
  return fromUnits(u);
}

std::vector<RegString> wineRegValues(std::string_view file, const std::vector<WineWanted>& wanted, size_t limit) {
  std::vector<RegString> out;
  static constexpr std::string_view header = "WINE REGISTRY Version 2";
  size_t eol = file.find('\n');
  std::string_view first = file.substr(0, eol);
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  if (first != header || eol == std::string_view::npos) return out;

  std::vector<WineWanted> want;
  std::vector<std::string> escaped;  // each parent as the file spells it, lower-cased, and "\\\\"
  for (const WineWanted& w : wanted) {
    want.push_back({lower(w.parent), lower(w.value)});
    std::string e;
    for (char c : want.back().parent + "\\") e += c == '\\' ? std::string("\\\\") : std::string(1, c);
    escaped.push_back(std::move(e));
  }

  const WineWanted* inside = nullptr;  // what is wanted of the current key, if anything
  std::string key;
  for (size_t at = eol + 1; at < file.size() && out.size() < limit;) {
    size_t next = file.find('\n', at);
    std::string_view line = file.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
    at = next == std::string_view::npos ? file.size() : next + 1;
    line = skipSpace(line);
    if (line.empty()) continue;
    if (line[0] == '[') {
      inside = nullptr;
      bool may = false;
      for (const std::string& e : escaped) may = may || mayBeUnder(line.substr(1), e);
      if (!may) continue;
      auto k = wineUnescape(line.substr(1), ']');
      if (!k) continue;
      std::string l = lower(*k);
      for (const WineWanted& w : want)
        if (!inside && directlyUnder(l, w.parent)) inside = &w;
      if (inside) key = std::move(*k);
      continue;
    }
    if (!inside || (line[0] != '"' && line[0] != '@')) continue;

    // The value's name, then "=" with optional white space around it.
    std::string valueName;
    size_t used = 1;
    if (line[0] == '"') {
      auto n = wineUnescape(line.substr(1), '"', &used);
      if (!n) continue;
      valueName = std::move(*n);
      used += 1;
    }
    if (lower(valueName) != inside->value) continue;
    std::string_view rest = skipSpace(line.substr(used));
    if (rest.empty() || rest[0] != '=') continue;
    rest = skipSpace(rest.substr(1));
    // The string types: plain, "str:" (REG_SZ too) and "str(2):" (REG_EXPAND_SZ). Wine writes
    // "str(7):" for REG_MULTI_SZ, and a string that is not terminated as hex(1) or hex(2).
    for (std::string_view tag : {"\"", "str:\"", "str(2):\""}) {
      if (rest.substr(0, tag.size()) != tag) continue;
      auto text = wineUnescape(rest.substr(tag.size()), '"');
      if (!text) break;
      size_t nul = text->find('\0');
      if (nul != std::string::npos) text->resize(nul);
      out.push_back({key, std::move(*text)});
      break;
    }
  }
  return out;
}

std::string mapWinePath(std::string_view p, const WineDrives& drives) {
  if (p.substr(0, 4) == "\\\\?\\") p.remove_prefix(4);
  if (p.size() < 2 || p[1] != ':') return "";
  char letter = p[0];
  int index;
  if (letter >= 'a' && letter <= 'z') index = letter - 'a';
  else if (letter >= 'A' && letter <= 'Z') index = letter - 'A';
  else return "";
  // "C:" alone is the drive's root here; "C:name" (relative to that drive's current folder)
  // names nothing a record can mean.
  if (p.size() > 2 && p[2] != '\\' && p[2] != '/') return "";
  const std::string& root = drives[size_t(index)];
  if (root.empty()) return "";

  std::vector<std::string_view> parts;
  size_t from = 2;
  while (from < p.size()) {
    size_t sep = p.find_first_of("\\/", from);
    std::string_view part = p.substr(from, sep == std::string_view::npos ? std::string_view::npos : sep - from);
    from = sep == std::string_view::npos ? p.size() : sep + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out = root;
  for (std::string_view part : parts) {
    out.push_back('/');
    out += part;
  }
  return cleanFor(false, out);
}

WineDrives wineDrives(const std::string& prefix) {
  WineDrives drives;
  std::string devices = joinFor(false, {prefix, "dosdevices"});
  for (int i = 0; i < 26; i++) {
    std::string letter{char('a' + i), ':'};
    auto target = readLink(joinFor(false, {devices, letter}));
    if (!target.ok() || target->empty()) continue;
    drives[size_t(i)] = (*target)[0] == '/' ? cleanFor(false, *target) : joinFor(false, {devices, *target});
  }
  return drives;
}
