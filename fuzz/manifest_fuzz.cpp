// The manifest and saved-state parsers on any bytes. loadManifest gives a manifest or an error,
// and the known releases of a manifest it gives are well formed; parseState either refuses and
// leaves the state as it was, or takes the keys it names, and a state it took comes back
// unchanged through the file form that save writes. The loader that
// reads a state file (and removes what interrupted saves left beside it) takes the bytes as a
// real file, beside a leftover of an interrupted save and a file that is not one. Set TMPDIR to
// a memory file system (/dev/shm) for speed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/path.h"
#include "core/manifest.h"
#include "platform/dirs.h"
#include "platform/fs.h"

namespace {

bool same(const State& a, const State& b) { return a.Root == b.Root && a.Game == b.Game && a.Built == b.Built; }

void check(bool ok) {
  if (!ok) std::abort();
}

// A folder of this process's own for the state file, made once.
const std::string& folder() {
  static const std::string d = [] {
    auto r = makeTempDir(tempDir(), "manifest-fuzz-*");
    check(r.ok());
    return *r;
  }();
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);

  auto m = loadManifest(in);
  if (m.ok()) {
    (void)m->name();
    (void)perOS(m->Note);
    (void)perOS(m->Setup);
    (void)parseAccent(m->Accent);
    (void)m->filesText();
    // Known releases as the check relies on them: named, each with files, every path relative
    // (no "." or ".." element, no drive, no backslash) and every digest 64 lower-case hex digits.
    for (const Variant& v : m->Game.Variants) {
      check(!v.Name.empty() && !v.Sha256.empty());
      for (const auto& [rel, digest] : v.Sha256) {
        check(!rel.empty() && rel.front() != '/' && rel.back() != '/');
        check(rel.find('\\') == std::string::npos && rel.find(':') == std::string::npos);
        check(("/" + rel + "/").find("/../") == std::string::npos && ("/" + rel + "/").find("/./") == std::string::npos);
        check(digest.size() == 64 && digest.find_first_not_of("0123456789abcdef") == std::string::npos);
      }
    }
  } else {
    check(!m.error().message().empty());
  }

  const State start{"root before", "game before", "built before"};
  State st = start;
  bool isState = parseState(in, st);
  if (!isState) {
    check(same(st, start));
  } else {
    std::string form = encodeState(st);
    State back{"x", "y", "z"};
    check(parseState(form, back));
    check(same(back, st));
    check(encodeState(back) == form);
  }

  // The loader, on the bytes as a file: for every input that is a state, and for one in eight
  // of the others (picked by their bytes, so a run is repeatable), as files cost milliseconds.
  unsigned pick = 0;
  for (char c : in) pick = pick * 31 + static_cast<unsigned char>(c);
  if (!isState && pick % 8 != 0) return 0;
  std::string path = join({folder(), "quillon-recomp.json"});
  std::string leftover = join({folder(), ".quillon-recomp.json.4242.tmp"});
  std::string other = join({folder(), ".quillon-recomp.json.tmp"});  // not a leftover: no number
  check(!writeFile(path, std::string(in)));
  check(!writeFile(leftover, "{"));
  check(!writeFile(other, "mine"));
  State loaded = start;
  loadStateFile(path, loaded);
  State parsed = start;
  (void)parseState(in, parsed);
  check(same(loaded, parsed));
  check(!fileExists(leftover));
  check(fileExists(other));
  return 0;
}
