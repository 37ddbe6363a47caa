// Lutris's game files read with yaml-cpp: PyYAML wraps long values over several lines and quotes
// (and escapes) the ones that need it, which only a YAML parser reads right. yaml-cpp stops at its
// own nesting limit with an exception (its parser recurses once or twice per level, well within
// any thread's stack: the tests parse at that limit on a 1 MiB stack); every exception it throws
// means "not a game file".
#include <yaml-cpp/yaml.h>

#include <exception>

#include "core/lutris.h"

namespace {

// A scalar's text; "" for a missing node, a null or a collection.
std::string scalar(const YAML::Node& n) { return n && n.IsScalar() ? n.Scalar() : std::string(); }

}  // namespace

std::optional<LutrisGame> lutrisGame(std::string_view text) {
  try {
    const YAML::Node root = YAML::Load(std::string(text));
    if (!root.IsMap()) return std::nullopt;
    LutrisGame g;
    // Through const nodes: a look-up on a mutable one would add the key it looks for.
    const YAML::Node game = root["game"];
    if (game && game.IsMap()) {
      g.exe = scalar(game["exe"]);
      g.prefix = scalar(game["prefix"]);
    }
    return g;
  } catch (const std::exception&) {
    // YAML::Exception for text that is not YAML (or nests past the parser's limit), bad_alloc
    // for one whose aliases or sizes exhaust memory.
    return std::nullopt;
  }
}
