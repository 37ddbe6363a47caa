// The pseudo-console runner and hidden system commands: startInConsole runs a program under a fresh
// 250 × 50 pseudo console and streams what the console shows; killTree ends a process tree;
// command prepares a console-less, hidden command; cleanOutput strips console escape sequences.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace term {

// A started program under its pseudo console. Read its output until end of file, then wait.
class Proc {
 public:
  struct Impl;
  Proc();
  explicit Proc(std::unique_ptr<Impl> impl);
  Proc(Proc&&) noexcept;
  Proc& operator=(Proc&&) noexcept;
  ~Proc();

  // Reads what the console shows; 0 at end of file (after the process and its console are gone).
  Result<size_t> read(void* buf, size_t n);
  // Bytes arrive at the console as typed input.
  Error write(const void* buf, size_t n);
  // The id that killTree takes for the program's tree: the program's own, or under Wine that of the
  // console go-between it runs under (the go-between ends with it, passing its exit code on).
  int64_t pid() const;
  // Blocks until the process has ended and its console is closed; closes both pipe ends and
  // returns the exit code (never negative).
  int64_t wait();

 private:
  std::unique_ptr<Impl> impl_;
};

// Starts name (looked up as the system's command lookup does) with args in folder.
Result<Proc> startInConsole(const std::string& folder, const std::string& name, const std::vector<std::string>& args);
// Ends the process and all its descendants; returns when that is done. Reports nothing.
void killTree(int64_t pid);

// A started hidden command; the owner of its process handle.
class Child {
 public:
  struct Impl;
  Child();
  explicit Child(std::unique_ptr<Impl> impl);
  Child(Child&&) noexcept;
  Child& operator=(Child&&) noexcept;
  ~Child();
  int64_t pid() const;
  // Waits for the end; the exit status.
  Result<int64_t> wait();

 private:
  std::unique_ptr<Impl> impl_;
};

// What a finished command printed on its standard output, and its exit status.
struct Output {
  int64_t status = 0;
  std::string out;
};

// A command ready to start: never through a shell; on Windows with its window hidden and
// CREATE_NO_WINDOW, so no console window shows.
struct Cmd {
  std::string name;               // resolved through the search path when started
  std::vector<std::string> args;
  std::vector<std::string> env;   // "NAME=value" entries appended to the inherited environment
  std::string dir;                // working folder; "" keeps the installer's
  bool hidden = true;             // Windows window settings; false for plain programs elsewhere
  bool cmdSafe = false;           // Windows: also quote arguments holding cmd.exe's special characters

  // Starts without waiting.
  Result<Child> start() const;
  // Starts, collects standard output and waits.
  Result<Output> output() const;
  // Starts and waits; a non-zero exit status is an error "exit status N".
  Error run() const;
};

Cmd command(const std::string& name, const std::vector<std::string>& args);

// Removes the console's escape sequences from one block of output, keeping the spacing and line
// breaks they stand for.
std::string cleanOutput(std::string_view s);

// cleanOutput over a stream that arrives in pieces, such as the reads of a console's output: the text
// that comes out is the same however the stream is cut. What could still change with the next
// piece - an unfinished escape sequence, a CR that may begin a CR LF, the first bytes of a UTF-8
// character - is held back until it is decided, so every piece given out ends with a whole
// character. Fed a whole stream it gives what cleanOutput gives, except that a sequence still open
// after maxHeld bytes is given up as text (cleanOutput would let a window title run to a BEL megabytes
// later). One stream per Cleaner; not for use from two threads at once.
class Cleaner {
 public:
  static constexpr size_t maxHeld = 8192;

  // The cleaned text of s that is final, after what was held back before.
  std::string feed(std::string_view s);
  // The end of the stream: whatever is still held back, cleaned as the end of a text is.
  std::string flush();

 private:
  std::string run(std::string_view s, bool final);
  std::string held_[5];  // per stage: the three escape passes, CR LF, UTF-8
};

}  // namespace term
