// abandon FOLDER GATE PROGRAM [ARGS...]: starts PROGRAM under a pseudo console as the installer
// starts its setup, reads its output, and once the file GATE exists ends at once without any
// cleanup, as a crash of the installer would: the system closes its handles, nothing else runs.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "term/term.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  std::vector<std::string> args(argv + 4, argv + argc);
  auto p = term::startInConsole(argv[1], argv[3], args);
  if (!p.ok()) return 3;
  std::thread([&p] {
    char buf[4096];
    for (;;) {
      auto n = p->read(buf, sizeof buf);
      if (!n.ok() || *n == 0) break;
    }
  }).detach();
  for (int i = 0; i < 3000 && GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES; i++) Sleep(10);
  TerminateProcess(GetCurrentProcess(), 7);
  return 7;
}
