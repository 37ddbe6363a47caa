// Steam's files on any bytes: as a shortcuts.vdf (binary KeyValues) and as a loginusers.vdf (text
// KeyValues). A binary file that reads comes back byte for byte when written again; adding the
// games works exactly when the file reads and holds a list of shortcuts, keeps the file's bytes up
// to the end of that list's last entry, and a second adding changes nothing. A text either reads
// or is refused, and the account it names is a number of 32 bits other than 0.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/binkv.h"
#include "core/lower.h"
#include "core/shortcuts.h"
#include "core/textkv.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

const std::vector<ShortcutGame>& games() {
  static const std::vector<ShortcutGame> g = {
      {"Velmire", "/home/player/recomp/quillon-recomp/Velmire (recomp).sh", "/home/player/recomp/quillon-recomp", ""},
      {"Skarrow 2", "C:\\recomp\\Skarrow 2 (recomp).cmd", "C:\\recomp", "C:\\Steam\\grid\\1_icon.png"},
  };
  return g;
}

// The list of shortcuts as the adding finds it: the first map named shortcuts, any case.
const BinKv* list(const std::vector<BinKv>& top) {
  for (const BinKv& f : top)
    if (f.type == BinKv::map && sameAsciiCase(f.key, "shortcuts")) return &f;
  return nullptr;
}

// Whether an entry's Exe names one of the games (which the adding may change).
bool gamesOwn(const BinKv& e, bool caseless) {
  if (e.type != BinKv::map) return false;
  const BinKv* exe = e.find("Exe");
  if (!exe || exe->type != BinKv::string) return false;
  std::string_view v = exe->value;
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  for (const ShortcutGame& g : games())
    if (caseless ? lower(v) == lower(g.exe) : v == g.exe) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);

  auto fields = parseBinKv(in);
  if (fields.ok()) check(encodeBinKv(*fields) == in);
  for (bool caseless : {false, true}) {
    auto added = addShortcuts(in, games(), caseless);
    if (!in.empty() && !fields.ok()) {
      check(!added.ok());
      continue;
    }
    if (!added.ok()) {
      check(fields.ok() && list(*fields) == nullptr);
      continue;
    }
    auto after = parseBinKv(*added);
    check(after.ok());
    // Every entry that is no game's own is where it was, as it was; at most the two games are new.
    if (!in.empty()) {
      const BinKv* was = list(*fields);
      const BinKv* now = list(*after);
      check(was && now && now->fields.size() >= was->fields.size() && now->fields.size() <= was->fields.size() + 2);
      for (size_t i = 0; i < was->fields.size(); i++)
        if (!gamesOwn(was->fields[i], caseless)) check(encodeBinKv({was->fields[i]}) == encodeBinKv({now->fields[i]}));
    }
    auto twice = addShortcuts(*added, games(), caseless);
    check(twice.ok() && *twice == *added);
  }

  auto text = parseTextKv(in);
  (void)text;
  if (auto account = mostRecentAccount(in)) {
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(account->data(), account->data() + account->size(), v);
    check(ec == std::errc() && end == account->data() + account->size());
    check(v > 0 && v <= 0xffffffffULL);
    check(text.ok());
  }
  return 0;
}
