// The shell pattern matcher, chunk by chunk (a chunk is the text between stars), and the
// expansion of a pattern against the file system one path element at a time.
#include "core/match.h"

#include "base/path.h"
#include "core/lower.h"
#include "platform/fs.h"

namespace {

struct Chunk {
  bool star;
  std::string_view text;
};

// Splits the pattern's leading stars and the chunk that follows them off p.
Chunk scanChunk(bool win, std::string_view& p) {
  bool star = false;
  while (!p.empty() && p[0] == '*') {
    p.remove_prefix(1);
    star = true;
  }
  bool inSet = false;
  size_t i = 0;
  for (; i < p.size(); i++) {
    char c = p[i];
    if (c == '\\' && !win) {
      if (i + 1 < p.size()) i++;
    } else if (c == '[') {
      inSet = true;
    } else if (c == ']') {
      inSet = false;
    } else if (c == '*' && !inSet) {
      break;
    }
  }
  Chunk ch{star, p.substr(0, i)};
  p.remove_prefix(i);
  return ch;
}

// One character of a set, escape resolved; false when the set is malformed there.
bool setChar(bool win, std::string_view& chunk, char32_t* out) {
  if (chunk.empty() || chunk[0] == '-' || chunk[0] == ']') return false;
  if (chunk[0] == '\\' && !win) {
    chunk.remove_prefix(1);
    if (chunk.empty()) return false;
  }
  size_t i = 0;
  bool ok = true;
  *out = decodeRune(chunk, i, &ok);
  if (!ok) return false;
  chunk.remove_prefix(i);
  return !chunk.empty();  // the set's "]" must still follow
}

enum class Res { match, fail, bad };

// Matches chunk against the start of s; on a match s is left at the rest. The whole chunk is
// read even after a failure so that a malformed set is always reported.
Res matchChunk(bool win, std::string_view chunk, std::string_view& s) {
  bool failed = false;
  while (!chunk.empty()) {
    if (!failed && s.empty()) failed = true;
    char c = chunk[0];
    if (c == '[') {
      char32_t r = 0;
      if (!failed) {
        size_t i = 0;
        r = decodeRune(s, i);
        s.remove_prefix(i);
      }
      chunk.remove_prefix(1);
      bool negated = false;
      if (!chunk.empty() && chunk[0] == '^') {
        negated = true;
        chunk.remove_prefix(1);
      }
      bool in = false;
      int ranges = 0;
      for (;;) {
        if (!chunk.empty() && chunk[0] == ']' && ranges > 0) {
          chunk.remove_prefix(1);
          break;
        }
        char32_t lo, hi;
        if (!setChar(win, chunk, &lo)) return Res::bad;
        hi = lo;
        if (chunk[0] == '-') {
          chunk.remove_prefix(1);
          if (!setChar(win, chunk, &hi)) return Res::bad;
        }
        if (lo <= r && r <= hi) in = true;
        ranges++;
      }
      if (in == negated) failed = true;
    } else if (c == '?') {
      if (!failed) {
        if (isSepFor(win, s[0])) failed = true;
        size_t i = 0;
        decodeRune(s, i);
        s.remove_prefix(i);
      }
      chunk.remove_prefix(1);
    } else {
      if (c == '\\' && !win) {
        chunk.remove_prefix(1);
        if (chunk.empty()) return Res::bad;
      }
      if (!failed) {
        if (chunk[0] != s[0]) failed = true;
        s.remove_prefix(1);
      }
      chunk.remove_prefix(1);
    }
  }
  return failed ? Res::fail : Res::match;
}

bool hasSep(bool win, std::string_view s) {
  for (char c : s)
    if (isSepFor(win, c)) return true;
  return false;
}

}  // namespace

bool validPatternFor(bool win, std::string_view p) {
  while (!p.empty()) {
    Chunk ch = scanChunk(win, p);
    std::string_view none;
    if (matchChunk(win, ch.text, none) == Res::bad) return false;
  }
  return true;
}

bool matchFor(bool win, std::string_view pattern, std::string_view name) {
  if (!validPatternFor(win, pattern)) return false;
  std::string_view p = pattern;
  while (!p.empty()) {
    Chunk ch = scanChunk(win, p);
    // A trailing star matches the rest of the name unless a separator is in it.
    if (ch.star && ch.text.empty()) return !hasSep(win, name);
    std::string_view t = name;
    if (matchChunk(win, ch.text, t) == Res::match && (t.empty() || !p.empty())) {
      name = t;
      continue;
    }
    if (!ch.star) return false;
    // The star takes one more character at a time, never a separator.
    bool next = false;
    for (size_t i = 0; i < name.size() && !isSepFor(win, name[i]);) {
      decodeRune(name, i);
      t = name.substr(i);
      if (matchChunk(win, ch.text, t) == Res::match) {
        // The last chunk must reach the end of the name.
        if (p.empty() && !t.empty()) continue;
        name = t;
        next = true;
        break;
      }
    }
    if (!next) return false;
  }
  return name.empty();
}

bool hasMetaFor(bool win, std::string_view p) {
  return p.find_first_of(win ? "*?[" : "*?[\\") != std::string_view::npos;
}

// The folder part of a pattern as Glob reads it: "." for none, a root kept as it is, otherwise
// without its trailing separator.
static std::string globDirPart(std::string_view pattern, std::string_view* file) {
  size_t vol = volumeLenFor(onWindows, pattern);
  size_t i = pattern.size();
  while (i > vol && !isSep(pattern[i - 1])) i--;
  *file = pattern.substr(i);
  std::string_view d = pattern.substr(0, i);
  if (d.empty()) return ".";
  if (d.size() == vol + 1 && isSep(d.back())) return std::string(d);  // the root itself
  if (d.size() > vol) d.remove_suffix(1);
  return std::string(d);
}

static void globIn(const std::string& folder, std::string_view pattern, std::vector<std::string>& out) {
  if (!isDir(folder)) return;
  auto entries = listDir(folder);
  if (!entries.ok()) return;
  for (const DirEntry& e : *entries)
    if (match(pattern, e.name)) out.push_back(join({folder, e.name}));
}

std::vector<std::string> glob(const std::string& pattern) {
  std::vector<std::string> out;
  if (!validPattern(pattern)) return out;
  if (!hasMeta(pattern)) {
    if (isDir(pattern) || fileExists(pattern)) out.push_back(pattern);
    return out;
  }
  std::string_view file;
  std::string folder = globDirPart(pattern, &file);
  size_t vol = volumeLenFor(onWindows, folder);
  if (!hasMeta(std::string_view(folder).substr(vol))) {
    globIn(folder, file, out);
    return out;
  }
  if (folder == pattern) return out;  // nothing left to take apart
  for (const std::string& d : glob(folder)) globIn(d, file, out);
  return out;
}

std::vector<std::string> globUnder(const std::string& dir, const std::string& pattern) {
  std::vector<std::string> out;
  if (!validPattern(pattern)) return out;
  // The pattern's elements, cleaned: "." and empty ones dropped, ".." taking back the element
  // before it; those left at the front step out of dir.
  std::vector<std::string_view> elems;
  size_t up = 0;
  std::string_view p = pattern;
  while (!p.empty()) {
    size_t i = 0;
    while (i < p.size() && !isSep(p[i])) i++;
    std::string_view e = p.substr(0, i);
    p.remove_prefix(i < p.size() ? i + 1 : i);
    if (e.empty() || e == ".") continue;
    if (e == "..") {
      if (!elems.empty()) elems.pop_back();
      else up++;
      continue;
    }
    elems.push_back(e);
  }

  std::string base = dir;
  for (size_t i = 0; i < up; i++) base = join({base, ".."});
  size_t first = 0;
  while (first < elems.size() && !hasMeta(elems[first])) base = join({base, elems[first++]});
  if (first == elems.size()) {
    if (isDir(base) || fileExists(base)) out.push_back(base);
    return out;
  }
  std::vector<std::string> folders = {base};
  for (size_t i = first; i < elems.size(); i++) {
    std::vector<std::string> next;
    for (const std::string& f : folders) globIn(f, elems[i], next);
    folders = std::move(next);
  }
  return folders;
}
