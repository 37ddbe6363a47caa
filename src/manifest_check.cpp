// The manifest's check when an installer is built: parses a launcher.json exactly as the installer
// does when it starts, so that a manifest it would refuse (a malformed game.variants among them)
// stops the installer's build with the same words instead of reaching a player.
#include <cstdio>
#include <string>

#include "core/manifest.h"
#include "platform/fs.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: manifest-check LAUNCHER.JSON\n", stderr);
    return 2;
  }
  const std::string path = argv[1];
  auto bytes = readFile(path);
  if (!bytes.ok()) {
    std::fprintf(stderr, "%s\n", bytes.error().message().c_str());
    return 1;
  }
  auto m = loadManifest(*bytes);
  if (!m.ok()) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), m.error().message().c_str());
    return 1;
  }
  return 0;
}
