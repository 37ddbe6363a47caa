// Windows command-line quoting and the environment merge shared by both systems' command runners.
#include "term/cmdline.h"

#include <cctype>

namespace term {

static bool cmdSpecial(char c) {
  switch (c) {
    case '&': case '|': case '<': case '>': case '^': case '(': case ')': case '%': case '!':
    case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

std::string winQuote(std::string_view a, bool cmdSafe) {
  if (a.empty()) return "\"\"";
  bool blank = false, special = false;
  for (char c : a) {
    if (c == ' ' || c == '\t') blank = true;
    if (c == '"' || c == '\\') special = true;
    if (cmdSafe && cmdSpecial(c)) blank = true;
  }
  if (!blank && !special) return std::string(a);

  std::string out;
  if (blank) out.push_back('"');
  size_t slashes = 0;
  for (char c : a) {
    if (c == '\\') {
      slashes++;
      out.push_back(c);
      continue;
    }
    if (c == '"') {
      // The backslashes right before a quote are doubled, and the quote itself escaped.
      out.append(slashes + 1, '\\');
    }
    slashes = 0;
    out.push_back(c);
  }
  if (blank) {
    // Backslashes before the closing quote would escape it: double them.
    out.append(slashes, '\\');
    out.push_back('"');
  }
  return out;
}

std::string winCommandLine(std::string_view path, const std::vector<std::string>& args, bool cmdSafe) {
  std::string line;
  bool quote = path.empty() || path[0] == '"';
  for (char c : path)
    if (c == ' ' || c == '\t' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) quote = true;
  if (quote) {
    // The program name is parsed by simpler rules: no escapes, so quotes inside it are dropped.
    line.push_back('"');
    for (char c : path)
      if (c != '"') line.push_back(c);
    line.push_back('"');
  } else {
    line.assign(path);
  }
  for (const std::string& a : args) {
    line.push_back(' ');
    line += winQuote(a, cmdSafe);
  }
  return line;
}

bool cmdLike(std::string_view program) {
  size_t pathSep = program.find_last_of("\\/:");
  std::string base(pathSep == std::string_view::npos ? program : program.substr(pathSep + 1));
  for (char& c : base) c = char(std::tolower(static_cast<unsigned char>(c)));
  auto endsWith = [&](std::string_view tail) {
    return base.size() > tail.size() && base.compare(base.size() - tail.size(), tail.size(), tail) == 0;
  };
  return base == "cmd" || base == "cmd.exe" || endsWith(".cmd") || endsWith(".bat");
}

std::string_view envName(std::string_view entry) {
  size_t eq = entry.find('=', 1);
  return eq == std::string_view::npos ? entry : entry.substr(0, eq);
}

static bool sameName(std::string_view a, std::string_view b, bool ignoreCase) {
  if (a.size() != b.size()) return false;
  if (!ignoreCase) return a == b;
  for (size_t i = 0; i < a.size(); i++)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::vector<std::string> mergeEnv(const std::vector<std::string>& base, const std::vector<std::string>& extra,
                                  bool ignoreCase) {
  std::vector<std::string> out;
  auto repeatedAfter = [&](std::string_view name, size_t from) {
    for (size_t j = from; j < extra.size(); j++)
      if (sameName(name, envName(extra[j]), ignoreCase)) return true;
    return false;
  };
  for (const std::string& e : base)
    if (!repeatedAfter(envName(e), 0)) out.push_back(e);
  for (size_t i = 0; i < extra.size(); i++)
    if (!repeatedAfter(envName(extra[i]), i + 1)) out.push_back(extra[i]);
  return out;
}

}  // namespace term
