// The system's fonts behind the built-in ones: a character the built-in fonts lack is searched and
// read on the fallback's own thread at its first need, drawn as the missing-glyph box until then
// and from the system font after; nothing is searched for text the built-in fonts have; broken
// or missing files are passed over; the frame tells the window when a font arrived. The CJK font
// is the Debian package's (fonts-wqy-microhei, a collection), read through the finder that each
// test gives, so that the tests do not depend on what else the system has.
#include "gfx/fallback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/os.h"
#include "base/path.h"
#include "gfx/canvas.h"
#include "platform/fs.h"
#include "support/screen.h"
#include "support/tmp.h"

namespace {

// The CJK collection of fonts-wqy-microhei (scripts/deps.sh installs it); under Wine through Z:,
// the host's root.
std::string cjkFont() {
  std::string p = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  return onWindows ? "Z:" + clean(p) : p;
}

FontSource builtin(int kind) {
  auto s = builtinFont(kind);
  EXPECT_TRUE(s.ok()) << s.error().message();
  return s.ok() ? *s : FontSource();
}

// One text drawn white on black at a fixed place.
std::vector<uint8_t> drawn(Face& f, const std::string& s) {
  Canvas c(120, 40);
  c.fill(rgb(0, 0, 0));
  f.draw(c, s, 4, 4, rgb(255, 255, 255));
  return std::vector<uint8_t>(c.pixels(), c.pixels() + 120 * 40 * 4);
}

// A finder that names the given files for every character and counts its calls and the threads
// it was called on.
struct Finder {
  std::vector<FontFile> files;
  std::mutex mu;
  std::vector<char32_t> asked;
  std::vector<std::thread::id> threads;

  FontFallback::Finder fn() {
    return [this](char32_t c) {
      std::lock_guard<std::mutex> lock(mu);
      asked.push_back(c);
      threads.push_back(std::this_thread::get_id());
      return files;
    };
  }
  size_t calls() {
    std::lock_guard<std::mutex> lock(mu);
    return asked.size();
  }
};

}  // namespace

// "田中" in a path: the box (and its advance) at the first frame, the system font's glyphs once the
// search has ended; searched on another thread, the file read once, and a later character that
// the loaded font has needs no second search.
TEST(Fallback, DrawsWhatTheBuiltinFontsLackFromTheSystemFont) {
  ASSERT_TRUE(fileExists(cjkFont())) << cjkFont() << " is missing: scripts/deps.sh installs fonts-wqy-microhei";
  Finder finder;
  finder.files = {{cjkFont(), 0}};
  auto fb = std::make_shared<FontFallback>(finder.fn());
  for (int kind = 0; kind < 3; kind++) {
    Face plain(builtin(kind), 20);
    Face f(builtin(kind), 20, fb);
    const std::vector<uint8_t> box = drawn(plain, "田");
    ASSERT_EQ(drawn(plain, "中"), box) << "the built-in fonts have no CJK";

    if (kind == 0) {
      // The first need: the box, at once, while the search runs elsewhere.
      EXPECT_DOUBLE_EQ(f.measure("田中"), plain.measure("田中"));
      EXPECT_FALSE(f.covers("田"));
      ASSERT_TRUE(fb->settle(30)) << "the search did not end";
      EXPECT_GT(fb->generation(), 0u);
    }
    EXPECT_TRUE(f.covers("C:\\Users\\田中\\recomp")) << kind;
    EXPECT_NE(drawn(f, "田"), box) << kind;
    EXPECT_NE(drawn(f, "中"), drawn(f, "田")) << kind;
    EXPECT_NE(f.measure("田中"), plain.measure("田中")) << kind;
    // The built-in glyphs stay the built-in ones.
    EXPECT_EQ(drawn(f, "recomp"), drawn(plain, "recomp")) << kind;
    EXPECT_DOUBLE_EQ(f.measure("Quillon"), plain.measure("Quillon")) << kind;
  }
  // Kana, Hangul and more ideographs come from the font already loaded: no second search.
  Face f(builtin(0), 20, fb);
  EXPECT_TRUE(f.covers("ゲーム 게임 楽しい"));
  EXPECT_TRUE(fb->settle(30));
  EXPECT_EQ(finder.calls(), 1u) << "the font found for 田 has 中 and the rest: one search";
  std::lock_guard<std::mutex> lock(finder.mu);
  for (std::thread::id t : finder.threads) EXPECT_NE(t, std::this_thread::get_id()) << "searched on the drawing thread";
  EXPECT_EQ(fb->read(), std::vector<FontFile>{finder.files});
}

// No system font has it: the box stays, and the character is not searched again however often it
// is drawn. Text that the built-in fonts have never starts a search.
TEST(Fallback, WithoutASystemFontTheBoxStays) {
  Finder finder;
  auto fb = std::make_shared<FontFallback>(finder.fn());
  Face plain(builtin(2), 16);
  Face f(builtin(2), 16, fb);
  const std::string mixed = "D:\\Quillon – Ελληνικά Кириллица ✓";
  EXPECT_DOUBLE_EQ(f.measure(mixed), plain.measure(mixed));
  ASSERT_TRUE(fb->settle(30));
  EXPECT_EQ(finder.calls(), 1u) << "only ✓ is missing from the built-in monospace font";
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(drawn(f, "田"), drawn(plain, "田"));
    EXPECT_FALSE(f.covers("田"));
  }
  ASSERT_TRUE(fb->settle(30));
  EXPECT_EQ(finder.calls(), 2u);
  EXPECT_TRUE(fb->read().empty());
  // Control characters are nobody's to draw: no search.
  f.measure("a\tb\x01\u0085");
  ASSERT_TRUE(fb->settle(30));
  EXPECT_EQ(finder.calls(), 2u);
}

// A file that cannot be read, or is no font, or names a font its collection lacks, is passed
// over for the next candidate, and never read again.
TEST(Fallback, BrokenCandidatesArePassedOver) {
  TempDir tmp;
  put(tmp / "junk.ttf", std::string(4096, 'x'));
  Finder finder;
  finder.files = {{tmp / "missing.ttf", 0}, {tmp / "junk.ttf", 0}, {cjkFont(), 7}, {cjkFont(), 0}};
  auto fb = std::make_shared<FontFallback>(finder.fn());
  Face f(builtin(0), 20, fb);
  f.covers("田");
  ASSERT_TRUE(fb->settle(30));
  EXPECT_TRUE(f.covers("田"));
  f.covers("\U00010400");  // Deseret: no font here has it; the candidates are not read again
  ASSERT_TRUE(fb->settle(30));
  EXPECT_EQ(fb->read(), finder.files);
}

// A disk that takes its time: the search waits, the drawing does not.
TEST(Fallback, ASlowSearchNeverHoldsTheDrawing) {
  std::mutex mu;
  std::condition_variable cv;
  bool go = false;
  std::atomic<bool> entered{false};
  auto fb = std::make_shared<FontFallback>([&](char32_t) {
    entered = true;
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return go; });
    return std::vector<FontFile>{{cjkFont(), 0}};
  });
  Face f(builtin(0), 20, fb);
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; i++) drawn(f, "田中");
  EXPECT_FALSE(fb->settle(0.2)) << "the search ended while the finder was held";
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_TRUE(entered);
  {
    std::lock_guard<std::mutex> lock(mu);
    go = true;
  }
  cv.notify_all();
  ASSERT_TRUE(fb->settle(30));
  EXPECT_TRUE(f.covers("田中"));
}

// The window presents a frame only when it differs from the last: a frame drawn after the font
// arrived differs (and rasterizes the glyphs), although its operations are the same.
TEST(Fallback, TheFrameAfterTheFontArrivedIsANewOne) {
  TempDir tmp;
  App a;
  prepare(a, tmp / "田中/recomp");
  // The search waits until the first frame is rasterized, as the window does right after draw.
  std::mutex mu;
  std::condition_variable cv;
  bool go = false;
  a.paint.fallback = std::make_shared<FontFallback>([&](char32_t) {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return go; });
    return std::vector<FontFile>{{cjkFont(), 0}};
  });
  Frame before, after;
  Canvas b, c;
  drawWhole(a, before);
  rasterize(before, b);
  {
    std::lock_guard<std::mutex> lock(mu);
    go = true;
  }
  cv.notify_all();
  ASSERT_TRUE(a.paint.fallback->settle(30));
  drawWhole(a, after);
  EXPECT_EQ(before.ops, after.ops) << "a left-aligned path draws at the same place";
  EXPECT_FALSE(before == after);
  rasterize(after, c);
  bool differs = false;
  for (int y = 290; y < 315 && !differs; y++)
    for (int x = 56; x < 700 && !differs; x++) differs = !(b.at(x, y) == c.at(x, y));
  EXPECT_TRUE(differs) << "the build folder's line looks the same with and without the font";
}

// Start-up and every screen with the texts of a player whose names the built-in fonts have: no
// search, no thread, no file read.
TEST(Fallback, NothingIsSearchedForTextTheBuiltinFontsHave) {
  TempDir tmp;
  App a;
  prepare(a, tmp / "Zoë Łukasz Ελένη Пётр");
  Finder finder;
  a.paint.fallback = std::make_shared<FontFallback>(finder.fn());
  a.state.Game = tmp / "Spiele – Quillon";
  a.launchers = {tmp / "Quillon (recomp).sh"};
  a.update.tag = "v0.2.0";
  a.run.reason = "Setup stopped: the game's files are not the CD's";
  a.run.lines = {"[1/2] Checking", "Zoë…"};
  a.run.logPath = tmp / "log.txt";
  for (Screen s : {Screen::start, Screen::work, Screen::done, Screen::fail}) {
    a.run.screen = s;
    Frame f;
    drawWhole(a, f);
  }
  EXPECT_EQ(finder.calls(), 0u);
  EXPECT_EQ(a.paint.fallback->generation(), 0u);
  EXPECT_TRUE(a.paint.fallback->read().empty());
}
