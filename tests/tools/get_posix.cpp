// get URL: one GET through the installer's HTTP layer; the body on standard output and status 0,
// or the error on standard error and status 1. Lets tests run a request in a process of its own
// (with a library preloaded, say).
#include <cstdio>

#include "platform/http.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  auto r = httpGet(argv[1], HttpOptions{});
  std::string body;
  Error e = r.ok() ? r->readAll(body) : r.error();
  if (e) {
    std::fprintf(stderr, "%s\n", e.message().c_str());
    return 1;
  }
  std::fwrite(body.data(), 1, body.size(), stdout);
  return 0;
}
