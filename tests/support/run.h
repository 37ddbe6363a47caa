// Running a real program from a test: arguments, extra environment entries, its exit status and
// everything it wrote on standard output and standard error.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct Ran {
  int status = -1;  // exit status; -1 when it could not start or was killed by the time-out
  std::string out, err;
};

// Runs argv[0] (a path) with the environment of the test plus env ("NAME=value"; "NAME=" with
// nothing after the "=" removes NAME). While it runs, during is called with its process id every
// 100 ms until it returns true. Kills the program after timeoutSeconds.
Ran runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               int timeoutSeconds = 60, const std::function<bool(long long pid)>& during = nullptr);

// The path of a program built beside the tests ("installers/broken" → ".../installers/broken[.exe]").
std::string built(const std::string& rel);
