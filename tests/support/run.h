// Running a real program from a test: arguments, extra environment entries, its exit status and
// everything it wrote on standard output and standard error.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct Ran {
  int status = -1;  // exit status; -1 when it could not start or was killed by the time-out
  std::string out, err;
};

// Runs argv[0] (a path) with the environment of the test plus env ("NAME=value"; "NAME=" with
// nothing after the "=" removes NAME), with no input and none of the test's open files but the two
// pipes. during is called with its process id once it has started, then every 100 ms or less
// while it runs, until it returns true. Kills the program after timeoutSeconds.
Ran runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               int timeoutSeconds = 60, const std::function<bool(long long pid)>& during = nullptr);

// The path of a program built beside the tests ("installers/broken" → ".../installers/broken[.exe]").
std::string built(const std::string& rel);

// A program run by runProgram on a thread of its own, so that the test can act while it runs.
// Destroying it ends a program that is still running and waits for that.
class Started {
 public:
  Started(std::vector<std::string> argv, std::vector<std::string> env = {}, int timeoutSeconds = 60);
  ~Started();
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  // The process id; waits up to 10 seconds for the start and gives 0 when it did not start.
  long long pid();
  bool ended();
  // How it ended, for a test's message: its exit status and standard error (where a program
  // that could not start has why); "still running" while it runs.
  std::string endNote();
  // Waits up to seconds for the end and gives the result; a program still running then is
  // ended (status -1).
  Ran wait(double seconds = 30);

 private:
  struct Shared;
  std::shared_ptr<Shared> s_;
  std::thread t_;
};
