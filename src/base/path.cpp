// Lexical path cleaning and joining with the semantics of Go's path/filepath, by either system's rules.
#include "base/path.h"

#include <vector>

bool isSepFor(bool win, char c) { return c == '/' || (win && c == '\\'); }

size_t volumeLenFor(bool win, std::string_view p) {
  if (!win) return 0;
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z')))
    return 2;
  // UNC: \\host\share
  if (p.size() >= 5 && isSepFor(win, p[0]) && isSepFor(win, p[1]) && !isSepFor(win, p[2]) && p[2] != '.') {
    size_t n = 3;
    while (n < p.size() && !isSepFor(win, p[n])) n++;
    if (n < p.size() && n + 1 < p.size() && !isSepFor(win, p[n + 1])) {
      n++;
      while (n < p.size() && !isSepFor(win, p[n])) n++;
      return n;
    }
  }
  return 0;
}

std::string driveRootFor(bool win, std::string_view p) {
  if (win && p.size() == 2 && volumeLenFor(win, p) == 2) return std::string(p) + "\\";
  return std::string(p);
}

static std::string fromSlash(bool win, std::string s) {
  if (win)
    for (char& c : s)
      if (c == '/') c = '\\';
  return s;
}

std::string cleanFor(bool win, std::string_view orig) {
  const char S = win ? '\\' : '/';
  size_t volLen = volumeLenFor(win, orig);
  std::string_view path = orig.substr(volLen);
  if (path.empty()) {
    if (volLen > 1 && isSepFor(win, orig[0]) && isSepFor(win, orig[1])) return fromSlash(win, std::string(orig));
    return std::string(orig) + ".";
  }
  bool rooted = isSepFor(win, path[0]);
  size_t n = path.size();
  std::string out;
  size_t r = 0, dotdot = 0;
  if (rooted) {
    out.push_back(S);
    r = dotdot = 1;
  }
  while (r < n) {
    if (isSepFor(win, path[r])) {
      r++;
    } else if (path[r] == '.' && (r + 1 == n || isSepFor(win, path[r + 1]))) {
      r++;
    } else if (path[r] == '.' && path[r + 1] == '.' && (r + 2 == n || isSepFor(win, path[r + 2]))) {
      r += 2;
      if (out.size() > dotdot) {
        size_t w = out.size() - 1;
        while (w > dotdot && !isSepFor(win, out[w])) w--;
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty()) out.push_back(S);
        out += "..";
        dotdot = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out.push_back(S);
      for (; r < n && !isSepFor(win, path[r]); r++) out.push_back(path[r]);
    }
  }
  if (out.empty()) out = ".";
  // A relative path never becomes a drive path: "a\..\D:" names "D:" in the current folder, and
  // written without the ".\" it would be the drive D: instead.
  if (win && volLen == 0 && volumeLenFor(win, out) > 0) out.insert(0, ".\\");
  out.insert(0, orig.substr(0, volLen));
  return fromSlash(win, std::move(out));
}

std::string joinFor(bool win, std::initializer_list<std::string_view> parts) {
  std::string s;
  bool first = true;
  for (std::string_view p : parts) {
    if (p.empty()) continue;
    if (!first) s.push_back(win ? '\\' : '/');
    // A bare drive ("D:") stands for its root when something follows it.
    if (first && win && p.size() == 2 && volumeLenFor(win, p) == 2 && parts.size() > 1) {
      s += p;
      s.push_back('\\');
      first = false;
      continue;
    }
    s += p;
    first = false;
  }
  if (s.empty()) return "";
  // "D:\" followed by a separator from the loop would double it; clean collapses that.
  return cleanFor(win, s);
}

std::string baseFor(bool win, std::string_view p) {
  if (p.empty()) return ".";
  while (!p.empty() && isSepFor(win, p.back())) p.remove_suffix(1);
  p = p.substr(volumeLenFor(win, p));
  size_t i = p.size();
  while (i > 0 && !isSepFor(win, p[i - 1])) i--;
  p = p.substr(i);
  if (p.empty()) return std::string(1, win ? '\\' : '/');
  return std::string(p);
}

std::string dirFor(bool win, std::string_view p) {
  size_t vol = volumeLenFor(win, p);
  size_t i = p.size();
  while (i > vol && !isSepFor(win, p[i - 1])) i--;
  std::string d = cleanFor(win, p.substr(vol, i - vol));
  if (d == "." && vol > 2) return std::string(p.substr(0, vol));  // UNC root
  return std::string(p.substr(0, vol)) + d;
}

std::string ext(std::string_view p) {
  for (size_t i = p.size(); i > 0; i--) {
    char c = p[i - 1];
    if (c == '.') return std::string(p.substr(i - 1));
    if (c == '/' || (onWindows && c == '\\')) break;
  }
  return "";
}

std::string baseSlash(std::string_view p) {
  if (p.empty()) return ".";
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  if (p.empty()) return "/";
  size_t i = p.rfind('/');
  return std::string(i == std::string_view::npos ? p : p.substr(i + 1));
}
