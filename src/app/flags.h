// The command line: -shots DIR and -build, parsed with the usual flag rules (one or two dashes,
// "-name value" or "-name=value", "--" ends the flags, -h and -help ask for the usage).
#pragma once

#include <string>
#include <vector>

struct Flags {
  std::string shots;
  bool build = false;
};

struct FlagParse {
  Flags flags;
  int exit = -1;       // -1: go on; otherwise end the program with this status
  std::string text;  // what to print on standard error before ending
};

FlagParse parseFlags(const std::string& program, const std::vector<std::string>& args);
