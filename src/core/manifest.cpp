// Parsing the manifest and the saved state, the per-OS lookups, the accent rule and the state
// file's exact form.
#include "core/manifest.h"

#include <nlohmann/json.hpp>

#include "base/os.h"
#include "base/path.h"
#include "base/utf8.h"
#include "core/log.h"
#include "core/lower.h"
#include "core/unicode.h"
#include "platform/dirs.h"
#include "platform/fs.h"

using json = nlohmann::json;

extern "C" const unsigned char game_launcher_json[];
extern "C" const unsigned char game_launcher_json_end[];

Result<std::string> gameFS(const std::string& name) {
  if (name != "game/launcher.json") return Error("open " + name + ": file does not exist");
  return std::string(reinterpret_cast<const char*>(game_launcher_json),
                     size_t(game_launcher_json_end - game_launcher_json));
}

std::string Manifest::name() const { return baseSlash(Repo); }

namespace {

// Reads JSON into records the way the manifest needs: absent and null keys leave a field empty,
// unknown keys are ignored, and a value of another type is an error naming where it stood.
struct Reader {
  std::string err;

  static const char* kind(const json& v) {
    switch (v.type()) {
      case json::value_t::object: return "object";
      case json::value_t::array: return "array";
      case json::value_t::string: return "string";
      case json::value_t::boolean: return "bool";
      case json::value_t::null: return "null";
      default: return "number";
    }
  }
  bool fail(const std::string& where, const char* want, const json& v) {
    if (err.empty()) err = "cannot read " + std::string(kind(v)) + " into " + where + " of type " + want;
    return false;
  }
  // A value of the right type that means nothing the installer can use.
  bool wrong(const std::string& where, const std::string& what) {
    if (err.empty()) err = where + ": " + what;
    return false;
  }
  bool text(const json& v, const std::string& where, std::string& out) {
    if (v.is_null()) return true;
    if (!v.is_string()) return fail(where, "string", v);
    out = v.get<std::string>();
    return true;
  }
  bool texts(const json& v, const std::string& where, std::vector<std::string>& out) {
    if (v.is_null()) return true;
    if (!v.is_array()) return fail(where, "[]string", v);
    out.clear();
    for (const json& e : v) {
      std::string s;
      if (!text(e, where + "[]", s)) return false;
      out.push_back(std::move(s));
    }
    return true;
  }
  template <class T, class F>
  bool map(const json& v, const std::string& where, const char* want, std::map<std::string, T>& out, F each) {
    if (v.is_null()) return true;
    if (!v.is_object()) return fail(where, want, v);
    for (auto it = v.begin(); it != v.end(); ++it) {
      T t{};
      if (!each(it.value(), where + "." + it.key(), t)) return false;
      out[it.key()] = std::move(t);
    }
    return true;
  }
  template <class F>
  bool object(const json& v, const std::string& where, const char* want, F field) {
    if (v.is_null()) return true;
    if (!v.is_object()) return fail(where, want, v);
    for (auto it = v.begin(); it != v.end(); ++it)
      if (!field(it.key(), it.value())) return false;
    return true;
  }
};

// A key of "sha256" as kept: its backslashes made slashes; "" when it names no file inside the
// game folder (empty, absolute, with a drive or a stream, an empty, "." or ".." element, a control
// character).
std::string relativeKey(std::string_view key) {
  std::string rel(key);
  for (char& c : rel)
    if (c == '\\') c = '/';
  if (rel.empty() || rel.front() == '/') return "";
  for (char c : rel)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ':') return "";
  std::string_view rest = rel;
  for (;;) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return "";
    if (slash == std::string_view::npos) return rel;
    rest.remove_prefix(slash + 1);
  }
}

// The digest in lower case; "" unless it is 64 hexadecimal digits.
std::string digestKey(std::string_view hex) {
  if (hex.size() != 64) return "";
  std::string out(hex);
  for (char& c : out) {
    if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return "";
  }
  return out;
}

// "game"."variants": a list of releases, each with a name and the digests of its files.
bool readVariants(Reader& r, const json& v, std::vector<Variant>& out) {
  if (v.is_null()) return true;
  if (!v.is_array()) return r.fail("game.variants", "[]variant", v);
  if (v.empty()) return r.wrong("game.variants", "no release is listed (leave the key out when the recomp knows none)");
  for (size_t i = 0; i < v.size(); i++) {
    const std::string where = strf("game.variants[%zu]", i);
    Variant var;
    bool ok = r.object(v[i], where, "variant", [&](const std::string& k, const json& x) {
      if (k == "name") return r.text(x, where + ".name", var.Name);
      if (k != "sha256") return true;
      const std::string files = where + ".sha256";
      // The first way each file was written, by its name without regard to case: the lookup
      // ignores case, so two keys that differ only in it name one file.
      std::map<std::string, std::string> seen;
      return r.object(x, files, "map[string]string", [&](const std::string& key, const json& d) {
        const std::string at = files + "[" + jsonQuote(key) + "]";
        std::string hex;
        if (!r.text(d, at, hex)) return false;
        std::string rel = relativeKey(key);
        if (rel.empty()) return r.wrong(at, "not the path of a file inside the game folder");
        std::string digest = digestKey(hex);
        if (digest.empty()) return r.wrong(at, "not a SHA-256 digest of 64 hexadecimal digits");
        auto [it, fresh] = seen.emplace(lower(rel), key);
        if (!fresh) return r.wrong(files, jsonQuote(it->second) + " and " + jsonQuote(key) + " name the same file");
        var.Sha256[rel] = digest;
        return true;
      });
    });
    if (!ok) return false;
    if (var.Name.empty()) return r.wrong(where, "a release without a name");
    if (var.Sha256.empty()) return r.wrong(where, jsonQuote(var.Name) + " names no file in \"sha256\"");
    for (const Variant& o : out)
      if (o.Name == var.Name) return r.wrong("game.variants", "two releases are named " + jsonQuote(var.Name));
    out.push_back(std::move(var));
  }
  return true;
}

}  // namespace

Result<Manifest> loadManifest(std::string_view bytes) {
  json j;
  try {
    j = json::parse(bytes.begin(), bytes.end());
  } catch (const json::exception& e) {
    return Error(e.what());
  }
  Manifest m;
  Reader r;
  auto src = [&](const json& v, const std::string& where, Source& s) {
    return r.object(v, where, "source", [&](const std::string& k, const json& x) {
      if (k == "repo") return r.text(x, where + ".repo", s.Repo);
      if (k == "ref") return r.text(x, where + ".ref", s.Ref);
      if (k == "dir") return r.text(x, where + ".dir", s.Dir);
      return true;
    });
  };
  bool ok = r.object(j, "launcher", "manifest", [&](const std::string& k, const json& v) {
    if (k == "title") return r.text(v, "title", m.Title);
    if (k == "repo") return r.text(v, "repo", m.Repo);
    if (k == "accent") return r.text(v, "accent", m.Accent);
    if (k == "play") return r.text(v, "play", m.Play);
    if (k == "note")
      return r.map(v, "note", "map[string]string", m.Note,
                   [&](const json& x, const std::string& w, std::string& out) { return r.text(x, w, out); });
    if (k == "setup")
      return r.map(v, "setup", "map[string][]string", m.Setup,
                   [&](const json& x, const std::string& w, std::vector<std::string>& out) { return r.texts(x, w, out); });
    if (k == "sources") {
      if (v.is_null()) return true;
      if (!v.is_array()) return r.fail("sources", "[]source", v);
      for (const json& e : v) {
        Source s;
        if (!src(e, "sources[]", s)) return false;
        m.Sources.push_back(std::move(s));
      }
      return true;
    }
    if (k == "game")
      return r.object(v, "game", "game", [&](const std::string& gk, const json& gv) {
        if (gk == "name") return r.text(gv, "game.name", m.Game.Name);
        if (gk == "files") return r.texts(gv, "game.files", m.Game.Files);
        if (gk == "steam") return r.text(gv, "game.steam", m.Game.Steam);
        if (gk == "registry") return r.texts(gv, "game.registry", m.Game.Registry);
        if (gk == "variants") return readVariants(r, gv, m.Game.Variants);
        return true;
      });
    return true;
  });
  if (!ok) return Error(r.err);
  return m;
}

std::string Manifest::noSetup() const {
  if (!perOS(Setup).empty()) return "";
  return "This installer has no setup command for " + upperFirst(osName) + ".";
}

std::string perOS(const std::map<std::string, std::string>& m) {
  if (auto it = m.find(osName); it != m.end()) return it->second;
  if (auto it = m.find("default"); it != m.end()) return it->second;
  return "";
}

std::vector<std::string> perOS(const std::map<std::string, std::vector<std::string>>& m) {
  if (auto it = m.find(osName); it != m.end()) return it->second;
  if (auto it = m.find("default"); it != m.end()) return it->second;
  return {};
}

std::optional<Color> parseAccent(const std::string& accent) {
  std::string_view s = accent;
  if (!s.empty() && s[0] == '#') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    v = v * 16 + uint64_t(d);
    if (v > 0xffffffffULL) return std::nullopt;
  }
  return rgb(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
}

std::string home() {
  std::string h = homeDir();
  return h.empty() ? "." : h;
}

std::string statePath(const std::string& name) {
  std::string cfg = configDir();
  if (cfg.empty()) cfg = home();
  return join({cfg, "vostrel", name + ".json"});
}

bool parseState(std::string_view text, State& st) {
  json j;
  try {
    j = json::parse(text.begin(), text.end());
  } catch (const json::exception&) {
    return false;
  }
  if (!j.is_object()) return false;
  // A key of another type is passed over; the others still load.
  auto take = [&](const char* key, std::string& field) {
    auto it = j.find(key);
    if (it != j.end() && it->is_string()) field = it->get<std::string>();
  };
  take("root", st.Root);
  take("game", st.Game);
  take("built", st.Built);
  // A bare drive saved by an earlier version (the dialog's drive root without its separator) is
  // that drive's root, not its current folder.
  st.Root = driveRoot(st.Root);
  st.Game = driveRoot(st.Game);
  return true;
}

void loadStateFile(const std::string& path, State& st) {
  // A save writes beside the file and renames over it; one killed in between leaves its
  // temporary file behind, and every later kill one more.
  removeReplaceLeftovers(path);
  // A FIFO (or a device) in the state's place would hold the start up in its open until something
  // wrote to it: it is not opened, and the state counts as absent. The next save puts a file there.
  if (specialFile(path)) {
    note("%s is not a regular file; starting without the saved state", path.c_str());
    return;
  }
  auto text = readFile(path);
  if (text.ok()) (void)parseState(*text, st);
}

std::string jsonQuote(std::string_view s) {
  std::string out = "\"";
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) out += strf("\\u%04x", c);
          else out.push_back(char(c));
      }
      i++;
      continue;
    }
    // A whole valid UTF-8 sequence is copied; an invalid byte becomes U+FFFD.
    size_t at = i;
    bool ok = true;
    decodeRune(s, i, &ok);
    if (ok) out.append(s.substr(at, i - at));
    else out += "\xEF\xBF\xBD";
  }
  out += "\"";
  return out;
}

std::string encodeState(const State& st) {
  return "{\n  \"root\": " + jsonQuote(st.Root) + ",\n  \"game\": " + jsonQuote(st.Game) + ",\n  \"built\": " +
         jsonQuote(st.Built) + "\n}";
}
