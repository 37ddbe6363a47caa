// A program that reports how it was started: its folder, arguments and the PROBE_ environment (any case)
// entries. Tests use it directly and, copied under another name, as a stand-in for a system tool.
//   PROBE_LOG   the report goes to this file (appended) instead of standard output
//   PROBE_QUIET no report at all
//   PROBE_OUT   printed as it is on standard output (what a stand-in answers)
//   PROBE_BIG   that many bytes of "x" and a line break on standard output
//   PROBE_EXIT  the exit status
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
  std::string r;
  char cwd[4096];
  r += std::string("cwd=") + (getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
  r += std::string("name=") + argv[0] + "\n";
  for (int i = 1; i < argc; i++) r += std::string("arg=") + argv[i] + "\n";
  for (char** e = environ; *e; e++)
    if (strncasecmp(*e, "PROBE_", 6) == 0 || std::strncmp(*e, "PICK_TITLE=", 11) == 0 ||
        std::strncmp(*e, "TARGETS=", 8) == 0)
      r += std::string("env=") + *e + "\n";
  r += "end\n";
  std::fputs("noise on standard error\n", stderr);

  const char* log = std::getenv("PROBE_LOG");
  if (std::getenv("PROBE_QUIET")) {
  } else if (log) {
    if (FILE* f = std::fopen(log, "ab")) {
      std::fwrite(r.data(), 1, r.size(), f);
      std::fclose(f);
    }
  } else {
    std::fwrite(r.data(), 1, r.size(), stdout);
  }
  if (const char* out = std::getenv("PROBE_OUT")) std::fputs(out, stdout);
  if (const char* big = std::getenv("PROBE_BIG")) {
    std::string x(size_t(std::atol(big)), 'x');
    x += "\n";
    std::fwrite(x.data(), 1, x.size(), stdout);
  }
  const char* code = std::getenv("PROBE_EXIT");
  return code ? std::atoi(code) : 0;
}
