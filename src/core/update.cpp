// The update check's request and the choice of the release to announce.
#include "core/update.h"

#include <nlohmann/json.hpp>

#include "core/settings.h"
#include "platform/http.h"

std::pair<std::string, std::string> latest(const std::string& repo, const std::string& version) {
  HttpOptions o;
  o.timeout = std::chrono::seconds(5);
  auto r = httpGet(apiURL() + repo + "/releases?per_page=5", o);
  if (!r.ok() || r->status != 200) return {};
  // Five releases with their notes and assets come to a few dozen KiB; a list that runs past
  // the cap is not one the code host sent, and is dropped rather than held in memory.
  std::string body;
  std::string buf(64 * 1024, '\0');
  for (;;) {
    auto n = r->read(buf.data(), buf.size());
    if (!n.ok() || *n == 0) break;  // a read that fails midway leaves what arrived, which is used
    if (*n > releaseListCap - body.size()) return {};
    body.append(buf.data(), *n);
  }
  return newer(body, version);
}

std::pair<std::string, std::string> newer(std::string_view list, const std::string& version) {
  auto j = nlohmann::json::parse(list, nullptr, false);
  if (j.is_discarded() || !j.is_array()) return {};
  auto text = [](const nlohmann::json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  for (const auto& rel : j) {
    if (!rel.is_object()) return {};
    auto d = rel.find("draft");
    if (d != rel.end() && d->is_boolean() && d->get<bool>()) continue;
    std::string tag = text(rel, "tag_name");
    std::string url = text(rel, "html_url");
    if (tag == version || tag.empty()) return {};
    // The page goes to the system's opener when the user clicks: only an https address of the
    // code host's kind is let through, never a file, a program or another scheme.
    if (url.rfind("https://", 0) != 0) return {};
    return {tag, url};
  }
  return {};
}
