// Lutris's game files: as PyYAML writes them for Lutris (long values wrapped, quoted and escaped;
// tests/fixtures/launchers/lutris), and broken, cut-short, hostile and deeply nested ones, the
// last on a thread with a small stack to show the parser's own nesting limit keeps it far from
// overflowing a thread's stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "base/path.h"
#include "core/lutris.h"
#include "support/tmp.h"

namespace {

std::string fixture(const std::string& name) { return slurp(join({FIXTURES_DIR, "launchers", "lutris", name})); }

TEST(LutrisFiles, ReadAsPyYamlWroteThem) {
  const struct {
    const char* file;
    const char* exe;
    const char* prefix;
  } cases[] = {
      // A plain value wrapped at a space onto the next line, read back with the space.
      {"quillon-demo-1700000003.yml",
       "/home/deck/Games/quillon-demo/drive_c/Program Files (x86)/Brenvik Interactive/Quillon Demo Version 1.2 "
       "Final/FILE0001.EXE",
       "/home/deck/Games/quillon-demo"},
      // A double-quoted one (non-ASCII is escaped) wrapped with an escaped line break.
      {"quillon-gold-1700000000.yml",
       "/home/deck/Games/quillon-gold-edition/drive_c/Program Files (x86)/Quillon \xE2\x80\x93 \xC3\x89" "dition "
       "Dor\xC3\xA9" "e de Luxe/FILE0001.EXE",
       "/home/deck/Games/quillon-gold-edition"},
      {"tarnwick-1700000001.yml", "tarnwick.sh", ""},
      {"brenvik-1700000002.yml", "", "~/Games/brenvik"},
  };
  for (const auto& c : cases) {
    auto g = lutrisGame(fixture(c.file));
    ASSERT_TRUE(g) << c.file;
    EXPECT_EQ(g->exe, c.exe) << c.file;
    EXPECT_EQ(g->prefix, c.prefix) << c.file;
  }
}

TEST(LutrisFiles, OtherShapes) {
  const struct {
    const char* why;
    std::string text;
    bool reads;  // a mapping at the top: a game file, maybe without a game
  } cases[] = {
      {"empty", "", false},
      {"a list", "- game\n- exe\n", false},
      {"a scalar", "game", false},
      {"not YAML", "game: [exe: \"x\"\n", false},
      {"a tab for indentation", "game:\n\texe: /x\n", false},
      {"no game", "name: Quillon\n", true},
      {"game is a list", "game:\n- exe: /x\n", true},
      {"exe is a list and prefix a map", "game:\n  exe: [/x]\n  prefix: {a: b}\n", true},
      {"null values", "game:\n  exe: null\n  prefix: ~\n", true},
      {"NUL bytes", std::string("game:\n  exe: /x\0y\n", 17), false},
  };
  for (const auto& c : cases) {
    auto g = lutrisGame(c.text);
    EXPECT_EQ(g.has_value(), c.reads) << c.why;
    if (g) {
      EXPECT_EQ(g->exe, "") << c.why;
      EXPECT_EQ(g->prefix, "") << c.why;
    }
  }

  // Cut short anywhere: whatever still parses, never a crash.
  std::string text = fixture("quillon-gold-1700000000.yml");
  for (size_t cut = 0; cut < text.size(); cut++) (void)lutrisGame(std::string_view(text).substr(0, cut));

  // Aliases that would expand to billions of nodes are shared, not copied.
  std::string laughs = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'z'; c++)
    laughs += std::string(1, c) + ": &" + c + " [*" + char(c - 1) + ", *" + char(c - 1) + ", *" + char(c - 1) + ", *" +
              char(c - 1) + ", *" + char(c - 1) + ", *" + char(c - 1) + ", *" + char(c - 1) + ", *" + char(c - 1) + "]\n";
  laughs += "game:\n  exe: /g/FILE0001.EXE\n  prefix: *z\n";
  auto g = lutrisGame(laughs);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->exe, "/g/FILE0001.EXE");
  EXPECT_EQ(g->prefix, "");
}

// Runs f on a thread of its own with a stack of bytes; false when the thread could not be made.
bool onSmallStack(size_t bytes, std::function<void()> f) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t t;
  auto run = [](void* p) -> void* {
    (*static_cast<std::function<void()>*>(p))();
    return nullptr;
  };
  bool made = pthread_create(&t, &attr, run, &f) == 0;
  pthread_attr_destroy(&attr);
  if (made) pthread_join(t, nullptr);
  return made;
}

// Nesting of every kind YAML has, far past the parser's limit and just under it, in a file as
// large as a game file may be: each is refused or read, on a 1 MiB stack (the search's thread
// has the system's default, 8 MiB on Linux).
TEST(LutrisFiles, DeepNestingCannotOverflowTheStack) {
  const char* openers[] = {"[", "{a: ", "- ", "? ", "game:\n  exe: [", "!!seq [", "&x ["};
  for (const char* opener : openers) {
    for (size_t depth : {size_t(400), size_t(990), size_t(2000), size_t(1) << 18}) {
      std::string text;
      for (size_t i = 0; i < depth; i++) text += opener;
      bool done = false;
      ASSERT_TRUE(onSmallStack(size_t(1) << 20, [&] {
        (void)lutrisGame(text);
        done = true;
      }));
      EXPECT_TRUE(done) << opener << " x " << depth;
    }
  }
  // Block mappings nested by indentation alone.
  std::string indented;
  for (size_t i = 0; i < 1200; i++) indented += std::string(i, ' ') + "k:\n";
  bool done = false;
  ASSERT_TRUE(onSmallStack(size_t(1) << 20, [&] {
    (void)lutrisGame(indented);
    done = true;
  }));
  EXPECT_TRUE(done);
}

}  // namespace
