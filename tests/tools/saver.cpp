// A stand-in for an installer that is killed while it saves its state: saver PATH writes a state
// file at PATH with replaceFile over and over, each time with a new root, until it is killed.
#include <cstdint>
#include <string>

#include "platform/fs.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  for (uint64_t i = 0;; i++) {
    std::string form = "{\n  \"root\": \"r" + std::to_string(i) + "\",\n  \"game\": \"g\",\n  \"built\": \"\"\n}";
    (void)replaceFile(argv[1], form, 0644);
  }
}
