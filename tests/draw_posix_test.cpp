// fit over a text whose middle cannot be read: pages mapped without access between a readable
// head and tail. Reading any byte of the middle ends the test binary with SIGSEGV.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

#include "app/app.h"

namespace {

// head, then `middle` bytes that fault when read, then tail, in one mapping.
class Guarded {
 public:
  Guarded(const std::string& head, size_t middle, const std::string& tail) {
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    headPages_ = (head.size() + page - 1) / page * page;
    middle_ = (middle + page - 1) / page * page;
    size_ = headPages_ + middle_ + (tail.size() + page - 1) / page * page;
    void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(p, MAP_FAILED);
    if (p == MAP_FAILED) return;
    base_ = static_cast<char*>(p);
    // The head ends where the guarded pages begin, and the tail starts where they end.
    std::memcpy(base_ + headPages_ - head.size(), head.data(), head.size());
    std::memcpy(base_ + headPages_ + middle_, tail.data(), tail.size());
    EXPECT_EQ(mprotect(base_ + headPages_, middle_, PROT_NONE), 0);
    view_ = std::string_view(base_ + headPages_ - head.size(), head.size() + middle_ + tail.size());
  }
  ~Guarded() {
    if (base_) munmap(base_, size_);
  }
  std::string_view view() const { return view_; }

 private:
  char* base_ = nullptr;
  size_t size_ = 0, headPages_ = 0, middle_ = 0;
  std::string_view view_;
};

std::string repeat(const std::string& unit, size_t n) {
  std::string s;
  while (s.size() < n) s += unit;
  s.resize(n);
  return s;
}

// fit reads only as far into either end as the width can show: the same cut as for a readable
// text with those ends, and never a byte of the 64 MB between them.
TEST(FitPosix, NeverReadsTheMiddleOfALongText) {
  App a;
  for (int i = 0; i < 3; i++) a.paint.fontSources[size_t(i)] = builtinFont(i).value();
  // Multi-byte characters on both sides of each cut, so that finding where a character starts
  // is tested as well.
  std::string head = repeat("gcc -O2 \u00e9\u6f22\U0001F600 -c funcs.c ", 64 << 10);
  std::string tail = repeat(" -o build/\u00e9\u6f22.o \U0001F600", 64 << 10);
  Guarded g(head, 64 << 20, tail);
  std::string readable = head + repeat("x", 1 << 20) + tail;
  for (double k : {1.0, 2.0}) {
    a.paint.scale = k;
    const struct {
      double size;
      FontKind kind;
      double w;
    } uses[] = {{12, FontKind::mono, 796}, {16, FontKind::regular, 828}, {13, FontKind::mono, 600}, {14, FontKind::regular, 1}};
    for (auto& u : uses) EXPECT_EQ(a.paint.fit(g.view(), u.size, u.kind, u.w), a.paint.fit(readable, u.size, u.kind, u.w));
  }
}

}  // namespace
