// The downloads folder: its file names, the validator files, and tidying it at the start of a
// source's fetch.
#include "core/downloads.h"

#include "base/error.h"
#include "base/path.h"
#include "platform/fs.h"

namespace {

// The limit counts encoded characters, and an escaped byte takes three: 33 escaped bytes make 99
// and still fit, 34 make 102 and are hashed.
constexpr size_t maxKey = 100;
constexpr size_t maxValue = 1024;
constexpr size_t maxValidatorFile = 4096;
constexpr const char* hexDigits = "0123456789ABCDEF";

// '%', '@' and '~' are left out on purpose: they mark an escape, the join of the two keys and a
// hashed key, so nameKey has to escape them when they occur in the text itself.
bool kept(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-'; }

bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

uint64_t fnv1a(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (char c : s) {
    // Without the cast, a byte above 0x7f would be sign-extended where char is signed, and the
    // same text would get another file name there.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// Capitals only, to match hexDigits: "%2F" is accepted and "%2f" refused, so an escaped byte has a
// single spelling.
bool upperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// A key as nameKey writes one.
bool validKey(std::string_view k) {
  if (k.empty()) return false;
  if (k[0] == '~') {
    // "~" and the 16 digits that "%016llx" writes.
    if (k.size() != 17) return false;
    for (char c : k.substr(1))
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
  }
  if (k.size() > maxKey) return false;
  for (size_t i = 0; i < k.size(); i++) {
    if (kept(k[i])) continue;
    // The length test comes before the reads of k[i + 1] and k[i + 2]: for "%4", i + 2 is 2, the
    // size, and the key is refused without reading past its end.
    if (k[i] != '%' || i + 2 >= k.size() || !upperHex(k[i + 1]) || !upperHex(k[i + 2])) return false;
    i += 2;
  }
  return true;
}

// A field value that may be stored and sent back: printable ASCII, no space at either end, not
// too long.
bool sendableValue(std::string_view v) {
  if (v.empty() || v.size() > maxValue || v.front() == ' ' || v.back() == ' ') return false;
  // Bytes above 0x7f are refused whether char is signed or not: as negative numbers they fall
  // below 0x20, otherwise they lie above 0x7e.
  for (char c : v)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

// The whole of a small file; none when it cannot be read or is larger than most.
std::optional<std::string> readSmall(const std::string& p, size_t most) {
  auto f = File::open(p, File::Read | File::Regular);
  if (!f.ok()) return std::nullopt;
  auto size = f->size();
  // Checked before the buffer is made, so a huge file costs no memory.
  if (!size.ok() || *size > most) return std::nullopt;
  std::string out(size_t(*size), '\0');
  size_t got = 0;
  while (got < out.size()) {
    auto n = f->read(out.data() + got, out.size() - got);
    // An end of file before the expected size means the file shrank meanwhile; returning the
    // buffer then would pass off its NUL filling as content.
    if (!n.ok() || *n == 0) return std::nullopt;
    got += *n;
  }
  return out;
}

// The folder's files for repo at ref looked over (see tidyDownloads); removes what cannot serve
// when remove is set.
Held scan(const std::string& downloads, const std::string& repo, const std::string& ref, int64_t now, bool remove) {
  Held held;
  auto list = listDir(downloads);
  if (!list.ok()) return held;
  const DownloadPaths mine = downloadPaths(downloads, repo, ref);
  const std::string repoKey = nameKey(repo, true);
  const std::string stem = downloadStem(repo, ref);
  auto drop = [&](const std::string& p) {
    // Failures are ignored, and the decisions below don't depend on remove: a part judged unusable
    // is not reported as held even if it is still on the disk.
    if (remove) (void)removeFile(p);
  };
  // Parts first: a validator goes with its part.
  std::vector<std::string> liveParts;
  for (const DirEntry& e : *list) {
    if (e.dir) continue;
    auto n = parseDownloadName(e.name);
    if (!n || n->kind != DownloadName::Kind::Part) continue;
    std::string p = join({downloads, e.name});
    std::string stemOf = n->repoKey + "@" + n->refKey;
    bool otherRef = n->repoKey == repoKey && stemOf != stem;
    auto t = modifiedTime(p);
    // A part whose time can't be read is not treated as old, nor is one dated in the future, where
    // the difference is negative.
    bool old = t.ok() && now - *t > partLifeSeconds;
    auto v = readValidator(p + ".validator");
    bool usable = v.has_value();
    if (otherRef || old || !usable) {
      drop(p);
      drop(p + ".validator");
      continue;
    }
    liveParts.push_back(e.name);
    if (stemOf == stem) {
      held.kind = Held::Kind::Part;
      held.bytes = fileSize(p);
      held.length = v->length;
    }
  }
  // The list predates the removals above, so a validator dropped with its part comes up again
  // here; removing it twice does no harm because the result is ignored.
  for (const DirEntry& e : *list) {
    if (e.dir) continue;
    auto n = parseDownloadName(e.name);
    if (!n) continue;
    std::string p = join({downloads, e.name});
    if (n->kind == DownloadName::Kind::Validator) {
      std::string part = e.name.substr(0, e.name.size() - std::string_view(".validator").size());
      bool has = false;
      for (const std::string& l : liveParts) has = has || l == part;
      if (!has) drop(p);
    } else if (n->kind == DownloadName::Kind::Kept) {
      // Only a commit's archive is kept; one of a branch is a leftover.
      if (!isCommitRef(n->refKey)) drop(p);
    }
  }
  if (remove) removeReplaceLeftovers(mine.validator);
  // A kept archive serves before any part: it needs no request at all.
  if (isCommitRef(ref) && fileExists(mine.kept)) {
    held.kind = Held::Kind::Kept;
    held.bytes = fileSize(mine.kept);
    // Clears the length that a part found above may have left in held.
    held.length = -1;
  }
  return held;
}

}  // namespace

bool isCommitRef(std::string_view ref) {
  // Judged by form alone: a shortened hash counts as a branch, so its archive is not kept.
  if (ref.size() != 40) return false;
  for (char c : ref)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// With lowerCase, "Own/App" becomes "own%2Fapp"; without it, "%4Fwn%2F%41pp".
std::string nameKey(std::string_view text, bool lowerCase) {
  std::string src(text);
  if (lowerCase)
    for (char& c : src) c = lowerAscii(c);
  std::string out;
  for (char c : src) {
    if (kept(c)) {
      out += c;
    } else {
      // Unsigned, so that the shift gives an index from 0 to 15; a negative char would index
      // outside hexDigits.
      auto b = static_cast<unsigned char>(c);
      out += '%';
      out += hexDigits[b >> 4];
      out += hexDigits[b & 15];
    }
  }
  // The hash is taken of src after lowering, so long repository names that differ only in case
  // still share a key. Empty text is hashed too, which lets validKey refuse an empty key.
  if (out.empty() || out.size() > maxKey) out = strf("~%016llx", static_cast<unsigned long long>(fnv1a(src)));
  return out;
}

std::string downloadStem(std::string_view repo, std::string_view ref) {
  // A commit is the same commit in either case: its key is the lower-case form.
  return nameKey(repo, true) + "@" + nameKey(ref, isCommitRef(ref));
}

std::optional<DownloadName> parseDownloadName(std::string_view name) {
  DownloadName n;
  std::string_view stem;
  if (endsWith(name, ".part.validator")) {
    n.kind = DownloadName::Kind::Validator;
    stem = name.substr(0, name.size() - 15);
  } else if (endsWith(name, ".part")) {
    n.kind = DownloadName::Kind::Part;
    stem = name.substr(0, name.size() - 5);
  } else if (endsWith(name, ".zip")) {
    n.kind = DownloadName::Kind::Kept;
    stem = name.substr(0, name.size() - 4);
  } else {
    return std::nullopt;
  }
  // Exactly one "@" is allowed, because nameKey writes one inside a key as "%40".
  size_t at = stem.find('@');
  if (at == std::string_view::npos || stem.find('@', at + 1) != std::string_view::npos) return std::nullopt;
  std::string_view repo = stem.substr(0, at), ref = stem.substr(at + 1);
  if (!validKey(repo) || !validKey(ref)) return std::nullopt;
  n.repoKey = std::string(repo);
  n.refKey = std::string(ref);
  return n;
}

// Sets one of the two fields, never both; formatValidator and Validator::value rely on this when
// they take an empty etag to mean Last-Modified. An answer with the tag W/"abc" and a usable date
// is therefore kept by its date.
std::optional<Validator> validatorOf(const std::string& etag, const std::string& lastModified, int64_t length) {
  Validator v;
  v.length = length < 0 ? -1 : length;
  // A weak tag ("W/...") may stand for other bytes: it cannot make a range safe.
  if (sendableValue(etag) && etag.compare(0, 2, "W/") != 0) {
    v.etag = etag;
    return v;
  }
  if (sendableValue(lastModified)) {
    v.lastModified = lastModified;
    return v;
  }
  return std::nullopt;
}

std::string formatValidator(const Validator& v) {
  std::string s = v.etag.empty() ? "Last-Modified: " + v.lastModified + "\n" : "ETag: " + v.etag + "\n";
  if (v.length >= 0) s += "Length: " + std::to_string(v.length) + "\n";
  return s;
}

std::optional<Validator> parseValidator(std::string_view text) {
  // The final line feed is required for the loop below: it guarantees that find succeeds in each
  // round. Without it nl would be npos, nl + 1 would wrap to 0, and rest would never get shorter.
  if (text.size() > maxValidatorFile || text.empty() || text.back() != '\n') return std::nullopt;
  std::optional<std::string> etag, modified;
  int64_t length = -1;
  bool sawLength = false;
  for (std::string_view rest = text; !rest.empty();) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl + 1);
    // Splits at the first ": ", so a value may itself contain one.
    size_t colon = line.find(": ");
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view name = line.substr(0, colon), value = line.substr(colon + 2);
    if (name == "ETag" && !etag && !modified) {
      etag = std::string(value);
    } else if (name == "Last-Modified" && !etag && !modified) {
      modified = std::string(value);
    } else if (name == "Length" && !sawLength && (etag || modified)) {
      // Decimal as formatValidator writes it: no sign, no leading zero.
      if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string_view::npos ||
          (value.size() > 1 && value[0] == '0'))
        return std::nullopt;
      // At most 18 digits get here, and 999999999999999999 fits in int64_t, so the sum can't
      // overflow.
      length = 0;
      for (char c : value) length = length * 10 + (c - '0');
      sawLength = true;
    } else {
      return std::nullopt;
    }
  }
  if (!etag && !modified) return std::nullopt;
  // Passing the values through validatorOf again holds a file edited or damaged on disk to the
  // same limits as a server's answer.
  auto v = validatorOf(etag.value_or(""), modified.value_or(""), length);
  // Exactly what was written: a tag that validatorOf would pass over (a weak one) is no validator.
  if (!v || (etag && v->etag != *etag) || (modified && v->lastModified != *modified)) return std::nullopt;
  return v;
}

// An empty file gives 0, not -1, and fetch uses the difference: it resumes a part above 0 but
// removes one of 0 bytes.
int64_t fileSize(const std::string& p) {
  auto f = File::open(p, File::Read | File::Regular);
  if (!f.ok()) return -1;
  auto size = f->size();
  return size.ok() ? int64_t(*size) : -1;
}

std::optional<Validator> readValidator(const std::string& path) {
  auto text = readSmall(path, maxValidatorFile);
  if (!text) return std::nullopt;
  return parseValidator(*text);
}

// Both archive names share the folder and the stem, so fetch turns a finished part into the kept
// archive by a rename alone.
DownloadPaths downloadPaths(const std::string& downloads, std::string_view repo, std::string_view ref) {
  std::string stem = downloadStem(repo, ref);
  DownloadPaths p;
  p.kept = join({downloads, stem + ".zip"});
  p.part = join({downloads, stem + ".part"});
  p.validator = p.part + ".validator";
  return p;
}

Held tidyDownloads(const std::string& downloads, const std::string& repo, const std::string& ref, int64_t now) {
  return scan(downloads, repo, ref, now, true);
}

Held heldFor(const std::string& downloads, const std::string& repo, const std::string& ref, int64_t now) {
  return scan(downloads, repo, ref, now, false);
}

// fetch calls this once the new archive has its kept name, so a failed build doesn't cost the
// older one. Names are compared as keys, so a commit given in capitals still protects its own
// archive.
void dropOlderKept(const std::string& downloads, const std::string& repo, const std::string& keep) {
  auto list = listDir(downloads);
  if (!list.ok()) return;
  const std::string repoKey = nameKey(repo, true), mine = downloadStem(repo, keep);
  for (const DirEntry& e : *list) {
    if (e.dir) continue;
    auto n = parseDownloadName(e.name);
    if (n && n->kind == DownloadName::Kind::Kept && n->repoKey == repoKey && n->repoKey + "@" + n->refKey != mine)
      (void)removeFile(join({downloads, e.name}));
  }
}
