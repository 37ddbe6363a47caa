// The loader of system fonts: one queue of characters, served in order by a thread that runs
// while the queue is not empty; each search asks the finder for candidate files and reads them
// one by one until one has the character. Every font read stays loaded for the fallback's life
// (a later character is looked for in them first); a character that none has is remembered, so
// that it is never searched again.
#include "gfx/fallback.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <unordered_set>

#include "core/log.h"
#include "platform/crash.h"
#include "platform/fs.h"
#include "platform/task.h"

namespace {

// No standard font comes near it (the largest CJK collections hold about 30 MB).
constexpr uint64_t maxFontBytes = uint64_t(128) << 20;

Result<FontSource> readFont(const FontFile& f) {
  auto file = File::open(f.path, File::Read);
  if (!file.ok()) return file.error();
  auto size = file->size();
  if (!size.ok()) return size.error();
  if (*size > maxFontBytes) return Error(strf("%s: larger than any font (%llu bytes)", f.path.c_str(),
                                               static_cast<unsigned long long>(*size)));
  std::string data(size_t(*size), '\0');
  size_t got = 0;
  while (got < data.size()) {
    auto n = file->read(data.data() + got, data.size() - got);
    if (!n.ok()) return n.error();
    if (*n == 0) break;
    got += *n;
  }
  data.resize(got);
  auto src = FontSource::own(std::move(data), f.index);
  if (!src.ok()) return Error::wrap(f.path + ": ", src.error());
  return src;
}

}  // namespace

struct FontFallback::State {
  Finder finder;
  mutable std::mutex mu;
  std::condition_variable idle;
  std::deque<char32_t> queue;           // searches to make, the first one running
  std::unordered_set<char32_t> queued;  // the characters in queue
  std::unordered_set<char32_t> none;    // searched: no system font has them
  std::vector<FontSource> fonts;        // loaded, in the order read
  std::set<std::pair<std::string, int>> tried;
  std::vector<FontFile> readFiles;
  bool running = false;  // the loader thread runs
  bool closed = false;   // the fallback is gone: the loader ends after its search
  std::atomic<uint64_t> gen{0};

  // The first loaded font that has c, or -1. Called with mu held.
  int loaded(char32_t c) const {
    for (size_t i = 0; i < fonts.size(); i++)
      if (fonts[i].has(c)) return int(i);
    return -1;
  }
};

namespace {

// The loader thread's body: searches until the queue is empty.
void serve(const std::shared_ptr<FontFallback::State>& st) {
  ThreadGuard guard;
  std::unique_lock<std::mutex> lock(st->mu);
  while (!st->queue.empty() && !st->closed) {
    char32_t c = st->queue.front();
    std::vector<std::string> notes;
    if (st->loaded(c) < 0) {
      lock.unlock();
      std::vector<FontFile> files = st->finder(c);
      lock.lock();
      bool found = false;
      for (const FontFile& f : files) {
        if (!st->tried.insert({f.path, f.index}).second) continue;
        st->readFiles.push_back(f);
        lock.unlock();
        auto src = readFont(f);
        lock.lock();
        if (!src.ok()) {
          notes.push_back("font: " + src.error().message());
          continue;
        }
        st->fonts.push_back(*src);
        notes.push_back(strf("font: %s (%d) for U+%04X", f.path.c_str(), f.index, unsigned(c)));
        if (src->has(c)) {
          found = true;
          break;
        }
      }
      if (!found) st->none.insert(c);
    }
    st->queue.pop_front();
    st->queued.erase(c);
    st->gen++;
    // The log is written without the lock: the UI thread may be waiting in find.
    if (!notes.empty()) {
      lock.unlock();
      for (const std::string& n : notes) note("%s", n.c_str());
      lock.lock();
    }
  }
  st->running = false;
  st->idle.notify_all();
}

}  // namespace

FontFallback::FontFallback() : FontFallback(systemFonts) {}

FontFallback::FontFallback(Finder find) : st_(std::make_shared<State>()) { st_->finder = std::move(find); }

FontFallback::~FontFallback() {
  std::lock_guard<std::mutex> lock(st_->mu);
  st_->closed = true;
}

FontFallback::Found FontFallback::find(char32_t c) {
  std::lock_guard<std::mutex> lock(st_->mu);
  if (int n = st_->loaded(c); n >= 0) return Found{n, false};
  if (st_->none.count(c)) return Found{-1, false};
  if (st_->queued.insert(c).second) {
    st_->queue.push_back(c);
    if (!st_->running) {
      st_->running = true;
      startTask([st = st_] { serve(st); });
    }
  }
  return Found{-1, true};
}

FontSource FontFallback::font(int n) const {
  std::lock_guard<std::mutex> lock(st_->mu);
  return n >= 0 && size_t(n) < st_->fonts.size() ? st_->fonts[size_t(n)] : FontSource();
}

uint64_t FontFallback::generation() const { return st_->gen.load(); }

bool FontFallback::settle(double seconds) {
  std::unique_lock<std::mutex> lock(st_->mu);
  return st_->idle.wait_for(lock, std::chrono::duration<double>(seconds),
                            [&] { return st_->queue.empty() && !st_->running; });
}

std::vector<FontFile> FontFallback::read() const {
  std::lock_guard<std::mutex> lock(st_->mu);
  return st_->readFiles;
}
