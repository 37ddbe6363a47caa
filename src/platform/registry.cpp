// How a registry value's name is taken apart; the same on every system.
#include "platform/registry.h"

std::optional<RegSpec> parseRegSpec(std::string_view p) {
  size_t last = p.rfind('\\');
  if (last == std::string_view::npos) return std::nullopt;
  RegSpec s;
  s.value = std::string(p.substr(last + 1));
  std::string_view head = p.substr(0, last);
  size_t first = head.find('\\');
  if (first == std::string_view::npos) {
    s.root = std::string(head);
  } else {
    s.root = std::string(head.substr(0, first));
    s.key = std::string(head.substr(first + 1));
  }
  return s;
}
