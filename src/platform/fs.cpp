// The file operations that are the same on every system, written over File.
#include "platform/fs.h"

#include <string_view>

#include "core/path.h"

Result<std::string> readFile(const std::string& p) {
  auto f = File::open(p, File::Read);
  if (!f.ok()) return f.error();
  std::string out;
  char buf[65536];
  for (;;) {
    auto n = f->read(buf, sizeof buf);
    if (!n.ok()) return n.error();
    if (*n == 0) break;
    out.append(buf, *n);
  }
  return out;
}

Error writeFile(const std::string& p, const std::string& data, int mode) {
  auto f = File::open(p, File::Write | File::Create | File::Trunc, mode);
  if (!f.ok()) return f.error();
  if (Error e = f->write(data)) return e;
  return f->close();
}

std::string replaceTempPattern(const std::string& p) { return "." + base(p) + ".*.tmp"; }

void removeReplaceLeftovers(const std::string& p) {
  const std::string head = "." + base(p) + ".", end = ".tmp";
  std::string folder = dir(p);
  auto entries = listDir(folder);
  if (!entries.ok()) return;
  for (const DirEntry& e : *entries) {
    const std::string& n = e.name;
    if (e.dir || n.size() <= head.size() + end.size() || n.compare(0, head.size(), head) != 0 ||
        n.compare(n.size() - end.size(), end.size(), end) != 0)
      continue;
    std::string_view number = std::string_view(n).substr(head.size(), n.size() - head.size() - end.size());
    if (number.find_first_not_of("0123456789") == std::string_view::npos) (void)removeFile(join({folder, n}));
  }
}
