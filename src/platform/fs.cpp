// The file operations that are the same on every system, written over File.
#include "platform/fs.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>

#include "base/path.h"

namespace {

// A test's function that file calls run first: set and cleared from any thread, and called
// outside the lock, since it may hold the call up.
template <class... Args>
class Seam {
 public:
  void set(std::function<void(Args...)> fn) {
    std::lock_guard<std::mutex> lock(mu_);
    fn_ = fn ? std::make_shared<const std::function<void(Args...)>>(std::move(fn)) : nullptr;
    on_ = fn_ != nullptr;
  }
  void call(Args... args) {
    if (!on_) return;
    std::shared_ptr<const std::function<void(Args...)>> fn;
    {
      std::lock_guard<std::mutex> lock(mu_);
      fn = fn_;
    }
    if (fn) (*fn)(args...);
  }

 private:
  std::atomic<bool> on_{false};
  std::mutex mu_;
  std::shared_ptr<const std::function<void(Args...)>> fn_;
};

Seam<const std::string&> statusSeam;
Seam<const std::string&, size_t> readSeam;

}  // namespace

void watchFileStatus(std::function<void(const std::string&)> watch) { statusSeam.set(std::move(watch)); }

void fileStatusWatch(const std::string& p) { statusSeam.call(p); }

void watchFileReads(std::function<void(const std::string&, size_t)> watch) { readSeam.set(std::move(watch)); }

void fileReadWatch(const std::string& p, size_t n) { readSeam.call(p, n); }

Result<std::string> readFile(const std::string& p) {
  auto f = File::open(p, File::Read | File::Regular);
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

std::string randomName(const std::string& pattern) {
  // The clock and the thread join the system's entropy: some C++ libraries' random_device has
  // been deterministic, and two threads or processes must not draw the same names.
  static thread_local std::mt19937_64 rng{std::random_device{}() ^
                                          uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                                          uint64_t(std::hash<std::thread::id>{}(std::this_thread::get_id()))};
  char rnd[16];
  std::snprintf(rnd, sizeof rnd, "%010llu", static_cast<unsigned long long>(rng() % 10000000000ULL));
  std::string name = pattern;
  size_t star = pattern.rfind('*');
  if (star == std::string::npos) name.append(rnd);
  else name.replace(star, 1, rnd);
  return name;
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

namespace {

std::mutex fakeMu;
std::function<Result<Volume>(const std::string&)> fakeVolume;

}  // namespace

std::string unescapeMount(std::string_view f) {
  std::string out;
  out.reserve(f.size());
  auto octal = [](char c) { return c >= '0' && c <= '7'; };
  for (size_t i = 0; i < f.size(); i++) {
    if (f[i] == '\\' && i + 3 < f.size() && octal(f[i + 1]) && octal(f[i + 2]) && octal(f[i + 3])) {
      int v = (f[i + 1] - '0') * 64 + (f[i + 2] - '0') * 8 + (f[i + 3] - '0');
      // Never a NUL, and nothing past a byte: such a sequence is no escape the kernel writes.
      if (v > 0 && v < 256) {
        out.push_back(char(v));
        i += 3;
        continue;
      }
    }
    out.push_back(f[i]);
  }
  return out;
}

void fakeVolumes(std::function<Result<Volume>(const std::string&)> fake) {
  std::lock_guard<std::mutex> lock(fakeMu);
  fakeVolume = std::move(fake);
}

Result<Volume> volumeOf(const std::string& p) {
  std::function<Result<Volume>(const std::string&)> fake;
  {
    std::lock_guard<std::mutex> lock(fakeMu);
    fake = fakeVolume;
  }
  if (fake) return fake(p);
  return systemVolume(p);
}

std::string mountPointIn(std::string_view mountinfo, std::string_view path) {
  std::string best;
  bool found = false;
  while (!mountinfo.empty()) {
    size_t eol = mountinfo.find('\n');
    std::string_view line = mountinfo.substr(0, eol);
    mountinfo = eol == std::string_view::npos ? std::string_view() : mountinfo.substr(eol + 1);
    // Fields: mount id, parent id, major:minor, root, mount point, ...
    std::string_view field;
    for (int i = 0; i < 5; i++) {
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      size_t sp = line.find(' ');
      field = line.substr(0, sp);
      line = sp == std::string_view::npos ? std::string_view() : line.substr(sp);
      if (field.empty()) break;
    }
    if (field.empty() || field.front() != '/') continue;
    std::string mp = unescapeMount(field);
    bool holds = mp == "/" || path == mp ||
                 (path.size() > mp.size() && path.compare(0, mp.size(), mp) == 0 && path[mp.size()] == '/');
    if (holds && (!found || mp.size() >= best.size())) {
      best = mp;
      found = true;
    }
  }
  return best;
}
