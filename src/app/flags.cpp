// Command-line parsing with the standard flag-parser behaviour: usage on standard error, status 0
// for help and 2 for a malformed command line.
#include "app/flags.h"

static std::string usage(const std::string& program) {
  return "Usage of " + program +
         ":\n"
         "  -build\n"
         "    \tstart building at once (the game found or chosen before)\n"
         "  -shots string\n"
         "    \trender each screen into this folder as a PNG, then quit\n";
}

FlagParse parseFlags(const std::string& program, const std::vector<std::string>& args) {
  FlagParse r;
  auto bad = [&](const std::string& why) {
    r.exit = 2;
    r.text = why + "\n" + usage(program);
    return r;
  };
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    if (a.size() < 2 || a[0] != '-') break;  // the first non-flag ends the flags
    size_t dashes = a[1] == '-' ? 2 : 1;
    if (dashes == 2 && a.size() == 2) break;  // "--"
    std::string name = a.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') return bad("bad flag syntax: " + a);
    std::string value;
    bool hasValue = false;
    if (size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }
    if (name == "h" || name == "help") {
      r.exit = 0;
      r.text = usage(program);
      return r;
    }
    if (name == "build") {
      if (!hasValue || value == "1" || value == "t" || value == "T" || value == "true" || value == "TRUE" ||
          value == "True") {
        r.flags.build = true;
      } else if (value == "0" || value == "f" || value == "F" || value == "false" || value == "FALSE" ||
                 value == "False") {
        r.flags.build = false;
      } else {
        return bad("invalid boolean value \"" + value + "\" for -build: parse error");
      }
    } else if (name == "shots") {
      if (!hasValue) {
        if (i + 1 >= args.size()) return bad("flag needs an argument: -shots");
        value = args[++i];
      }
      r.flags.shots = value;
    } else {
      return bad("flag provided but not defined: -" + name);
    }
  }
  return r;
}
