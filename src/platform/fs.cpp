// The file operations that are the same on every system, written over File.
#include "platform/fs.h"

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
