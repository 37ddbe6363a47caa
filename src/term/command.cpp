// The portable half of hidden commands: making a Cmd and running one to its end.
#include "term/term.h"

namespace term {

Cmd command(const std::string& name, const std::vector<std::string>& args) {
  Cmd c;
  c.name = name;
  c.args = args;
  return c;
}

Error Cmd::run() const {
  auto child = start();
  if (!child.ok()) return child.error();
  auto status = child->wait();
  if (!status.ok()) return status.error();
  if (*status != 0) return Error(strf("exit status %lld", static_cast<long long>(*status)));
  return {};
}

}  // namespace term
