// The body of fakesetup, a stand-in for a recomp's setup command that keeps the installer's
// contract: it prints what its arguments say (progress lines among escape sequences and
// carriage-return redraws, a "Setup stopped:" line), leaves launchers, starts processes of its
// own and ends with a chosen exit code. Each argument is one action, run in order:
//   say:TEXT     prints TEXT in one write; \e \r \n \t \a \\ and \xHH are decoded
//   file:NAME    makes the file NAME (a launcher, say) in the current folder
//   pid:FILE     writes this process's id to FILE
//   spawn:A,B..  starts a copy of itself that writes its id to A, starts the rest of the list the
//                same way and sleeps; a name starting with "!" also leaves the session, one
//                starting with "~" ignores hang-up signals (POSIX), and one starting with "@"
//                ends as soon as it has started the rest, leaving them orphaned
//   breakaway:F  starts a copy of itself that asks to leave the job object it was started in
//                (Windows' CREATE_BREAKAWAY_FROM_JOB) and writes its id to F, then prints
//                "breakaway: started" or "breakaway: refused (error N)"; elsewhere it prints
//                "breakaway: no job objects here"
//   churn:TAG    starts a copy of itself every 20 ms and never stops, each copy sleeping with TAG
//                among its arguments: a stop lands while one of them is starting
//   await:FILE   waits until FILE exists (20 s at most)
//   sleep:MS     waits MS milliseconds
//   read         waits for one byte of typed input, then prints "got input"
//   args         prints each argument after it as [arg] and takes them as data, not actions
//   env:NAME     prints NAME=value
//   cwd          prints the current folder
//   flood:N      prints N numbered lines "line I"
//   exit:N       ends with exit code N at once (an unsigned 32-bit value on Windows)
//   errormode:F  writes this process's error mode (Windows' GetErrorMode, in decimal) to F
// The system half (fakesetup_posix.cpp, fakesetup_windows.cpp) supplies the functions below.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// Writes to the console (standard output on POSIX, CONOUT$ on Windows).
void emit(const std::string& s);
// Blocks until one byte of input arrives; false when the input ended.
bool readInput();
// Starts this program again with args; the new process's id.
long long spawnSelf(const std::vector<std::string>& args);
// The breakaway action's line (see above), the copy started with args.
std::string spawnAway(const std::vector<std::string>& args);
long long selfPid();
void leaveSession();
// Ignores the terminal's hang-up signal from now on, as a compiler server or a daemon does.
void ignoreHangup();
std::string envValue(const std::string& name);
std::string currentFolder();
// The process's error mode in decimal (Windows); "none" where systems have no such setting.
std::string errorMode();
[[noreturn]] void exitWith(unsigned long long code);
// Writes text to path (replacing it).
void writeText(const std::string& path, const std::string& text);

inline std::string decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    switch (c) {
      case 'e': out += '\x1b'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'a': out += '\a'; break;
      case 'x':
        if (i + 2 < s.size()) {
          out += char(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
          i += 2;
        }
        break;
      default: out += c;
    }
  }
  return out;
}

inline int runSetup(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    size_t colon = a.find(':');
    std::string op = a.substr(0, colon);
    std::string v = colon == std::string::npos ? "" : a.substr(colon + 1);
    if (op == "say") {
      emit(decode(v));
    } else if (op == "file") {
      writeText(v, "launcher\n");
    } else if (op == "pid") {
      writeText(v + ".tmp", std::to_string(selfPid()));
      std::rename((v + ".tmp").c_str(), v.c_str());
    } else if (op == "spawn") {
      std::string first = v.substr(0, v.find(','));
      std::string rest = v.find(',') == std::string::npos ? "" : v.substr(v.find(',') + 1);
      std::vector<std::string> child;
      if (!first.empty() && first[0] == '!') {
        child.push_back("leave");
        first.erase(0, 1);
      } else if (!first.empty() && first[0] == '~') {
        child.push_back("nohup");
        first.erase(0, 1);
      }
      bool orphans = !first.empty() && first[0] == '@';
      if (orphans) first.erase(0, 1);
      child.push_back("pid:" + first);
      if (!rest.empty()) child.push_back("spawn:" + rest);
      if (!orphans) child.push_back("sleep:600000");
      spawnSelf(child);
    } else if (op == "churn") {
      for (;;) {
        spawnSelf({"sleep:600000", "args", v});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    } else if (op == "breakaway") {
      emit(spawnAway({"pid:" + v, "sleep:600000"}) + "\n");
    } else if (op == "leave") {
      leaveSession();
    } else if (op == "nohup") {
      ignoreHangup();
    } else if (op == "await") {
      for (int t = 0; t < 2000; t++) {
        if (FILE* f = std::fopen(v.c_str(), "rb")) {
          std::fclose(f);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    } else if (op == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(v.c_str())));
    } else if (op == "read") {
      if (readInput()) emit("got input\n");
    } else if (op == "args") {
      for (size_t j = i + 1; j < args.size(); j++) emit("[" + args[j] + "]\n");
      break;
    } else if (op == "env") {
      emit(v + "=" + envValue(v) + "\n");
    } else if (op == "cwd") {
      emit(currentFolder() + "\n");
    } else if (op == "errormode") {
      writeText(v, errorMode());
    } else if (op == "flood") {
      long n = std::atol(v.c_str());
      std::string chunk;
      for (long i = 0; i < n; i++) {
        chunk += "line " + std::to_string(i) + "\n";
        if (chunk.size() > 60000) {
          emit(chunk);
          chunk.clear();
        }
      }
      emit(chunk);
    } else if (op == "exit") {
      exitWith(std::strtoull(v.c_str(), nullptr, 10));
    } else {
      emit("fakesetup: unknown action " + a + "\n");
      return 2;
    }
  }
  return 0;
}
