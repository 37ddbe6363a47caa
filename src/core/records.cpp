// Reading the launchers' JSON records: Epic's .item manifests, Heroic's stores and settings,
// legendary's list of installed games.
#include "core/records.h"

#include <nlohmann/json.hpp>

#include "base/path.h"

using json = nlohmann::json;

namespace {

// Every field read here lies at most this deep (Heroic's sideloaded "install" "executable" is
// the deepest); deeper objects and arrays are dropped as they are parsed, so that a hostile file
// of nested brackets costs no memory beyond its own size.
constexpr int deepest = 4;

json parse(std::string_view text) {
  json::parser_callback_t keep = [](int depth, json::parse_event_t event, json&) {
    return !((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
             depth > deepest);
  };
  return json::parse(text.begin(), text.end(), keep, false);
}

// o[key] as a non-empty string, else "".
std::string text(const json& o, const char* key) {
  if (!o.is_object()) return "";
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

void add(std::vector<std::string>& out, std::string s) {
  if (!s.empty()) out.push_back(std::move(s));
}

// The entries of the array o[key]; none when o is not an object or o[key] not an array.
const json::array_t& entries(const json& o, const char* key) {
  static const json::array_t none;
  if (!o.is_object()) return none;
  auto it = o.find(key);
  return it != o.end() && it->is_array() ? it->get_ref<const json::array_t&>() : none;
}

}  // namespace

std::vector<std::string> epicItemFolders(std::string_view s) {
  std::vector<std::string> out;
  add(out, text(parse(s), "InstallLocation"));
  return out;
}

std::vector<std::string> heroicGogFolders(std::string_view s) {
  std::vector<std::string> out;
  const json j = parse(s);  // named: a range over a part of a temporary would outlive it
  for (const json& e : entries(j, "installed")) add(out, text(e, "install_path"));
  return out;
}

std::vector<std::string> legendaryFolders(std::string_view s) {
  std::vector<std::string> out;
  json j = parse(s);
  if (!j.is_object()) return out;
  for (const auto& [name, game] : j.items()) add(out, text(game, "install_path"));
  return out;
}

std::vector<std::string> heroicSideloadFolders(std::string_view s) {
  std::vector<std::string> out;
  const json j = parse(s);
  for (const json& g : entries(j, "games")) {
    std::string folder = text(g, "folder_name");
    if (folder.empty() && g.is_object()) {
      // Heroic keeps the folder beside the executable it was given; an older entry may lack it.
      auto install = g.find("install");
      std::string exe = install == g.end() ? "" : text(*install, "executable");
      if (!exe.empty()) folder = dirFor(false, exe);
    }
    add(out, std::move(folder));
  }
  return out;
}

std::vector<std::string> heroicGamePrefixes(std::string_view s) {
  std::vector<std::string> out;
  json j = parse(s);
  if (!j.is_object()) return out;
  // The file holds the game's settings under its app name, beside "version" and "explicit".
  for (const auto& [name, settings] : j.items()) add(out, text(settings, "winePrefix"));
  return out;
}

std::vector<std::string> heroicPrefixFolders(std::string_view s) {
  std::vector<std::string> out;
  json j = parse(s);
  if (!j.is_object()) return out;
  auto settings = j.find("defaultSettings");
  if (settings != j.end()) add(out, text(*settings, "defaultWinePrefixDir"));
  return out;
}
