// Expected frames, pixel differences, kept pictures and the wait for a screen, for the tests of
// real windows.
#include "support/look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "base/error.h"
#include "base/os.h"
#include "base/path.h"
#include "gfx/font.h"
#include "gfx/frame.h"
#include "gfx/png.h"
#include "platform/fs.h"
#include "support/proc.h"
#include "support/tmp.h"

void prepareFrom(App& a, const std::string& manifestPath) {
  auto bytes = readFile(manifestPath);
  ASSERT_TRUE(bytes.ok()) << bytes.error().message();
  auto m = loadManifest(*bytes);
  ASSERT_TRUE(m.ok()) << m.error().message();
  a.manifest = std::move(*m);
  applyAccent(a);
  for (int i = 0; i < 3; i++) {
    auto src = builtinFont(i);
    ASSERT_TRUE(src.ok()) << src.error().message();
    a.paint.fontSources[size_t(i)] = *src;
  }
  // The installer's own: characters the built-in fonts lack come from the system's fonts.
  a.paint.fallback = std::make_shared<FontFallback>();
  a.paint.scale = 1;
}

void render(App& a, Canvas& img) {
  // The expected App as the installer would have it: its game folder checked, its done screen the
  // build folder's, and what it shows made from the state the test wrote.
  a.gameOk = a.manifest.isGame(a.state.Game);
  if (a.doneDir.empty()) a.doneDir = a.repoDir();
  a.restate();
  Frame f(int(900 * a.paint.scale), int(580 * a.paint.scale));
  a.draw(f);
  rasterize(f, img);
}

Diff differ(const Canvas& got, const Canvas& want, int x0, int y0, int x1, int y1) {
  Diff d;
  if (got.width() != want.width() || got.height() != want.height()) {
    d.count = -1;
    return d;
  }
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, got.width());
  y1 = std::min(y1, got.height());
  for (int y = y0; y < y1; y++) {
    for (int x = x0; x < x1; x++) {
      Color g = got.at(x, y), w = want.at(x, y);
      if (g.r == w.r && g.g == w.g && g.b == w.b) continue;
      if (d.count++ == 0) {
        d.x = x;
        d.y = y;
        d.got = g;
        d.want = w;
      }
    }
  }
  return d;
}

std::string describe(const Diff& d) {
  if (d.count < 0) return "the pictures differ in size";
  if (d.count == 0) return "no pixel differs";
  return strf("%lld pixels differ, the first at (%d, %d): #%02x%02x%02x instead of #%02x%02x%02x",
              static_cast<long long>(d.count), d.x, d.y, d.got.r, d.got.g, d.got.b, d.want.r, d.want.g, d.want.b);
}

std::string keptPath(const std::string& file) {
  std::string folder = BUILD_DIR;
  if (onWindows && folder[0] == '/') folder = "Z:" + folder;  // Wine's drive for the host's root
  folder = join({folder, "window-shots"});
  (void)makeDirs(folder, 0755);
  return join({folder, file});
}

std::string keep(const std::string& name, const Canvas& img) {
  std::string p = keptPath(name + ".png");
  Error e = savePng(img, p);
  EXPECT_FALSE(e) << e.message();
  return p;
}

bool showsScreen(WindowId w, App& want, const std::string& name, double seconds) {
  // Rows of the work screen that change by themselves: the progress bar with its moving sweep,
  // and the elapsed time under it.
  constexpr int barTop = 190, barEnd = 216, elapsedEnd = 245;
  Canvas expect, got;
  render(want, expect);
  // The moving parts are rendered when first compared, each once: the bar at each of its 90
  // phases, the elapsed line at each whole second. Rendering them all first would keep a slow
  // build (sanitizers, a loaded machine) from being watched for seconds, and the elapsed line
  // may show any time since the test began, however long the test has taken so far.
  std::vector<Canvas> bars, times;
  const int64_t frame = want.paint.frame;
  const auto start = want.run.start;
  auto barAt = [&](size_t f) -> const Canvas& {
    while (bars.size() <= f) {
      want.paint.frame = int64_t(bars.size());
      render(want, bars.emplace_back());
    }
    want.paint.frame = frame;
    return bars[f];
  };
  auto timeAt = [&](size_t sec) -> const Canvas& {
    while (times.size() <= sec) {
      want.run.start = std::chrono::system_clock::now() - std::chrono::milliseconds(1000 * int64_t(times.size()) + 500);
      render(want, times.emplace_back());
    }
    want.run.start = start;
    return times[sec];
  };
  // Whole seconds since the test began: the longest the window's build can have run.
  auto testSeconds = [] {
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    if (!t) return size_t(60);
    int64_t began = t->result()->start_timestamp();
    int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    return size_t(std::max<int64_t>(0, now - began) / 1000 + 1);
  };
  auto matches = [&](const Canvas& c) {
    if (want.run.screen != Screen::work) return differ(c, expect).count == 0;
    if (differ(c, expect, 0, 0, INT_MAX, barTop).count != 0 || differ(c, expect, 0, elapsedEnd).count != 0)
      return false;
    bool bar = false, time = false;
    for (size_t f = 0; f < 90 && !bar; f++) bar = differ(c, barAt(f), 0, barTop, INT_MAX, barEnd).count == 0;
    for (size_t sec = 0, most = testSeconds(); bar && sec <= most && !time; sec++)
      time = differ(c, timeAt(sec), 0, barEnd, INT_MAX, elapsedEnd).count == 0;
    return bar && time;
  };
  bool seen = eventually([&] { return capture(w, got) && matches(got); }, seconds);
  keep(name, got);
  if (seen) {
    removeAll(keptPath(name + "-expected.png"));
    return true;
  }
  std::string p = keep(name + "-expected", expect);
  ADD_FAILURE() << "the window did not show the " << name << " screen: " << describe(differ(got, expect)) << " (see "
                << p << " and the window's picture beside it)";
  return false;
}

bool showsClipped(WindowId w, App& want, int width, int height, const std::string& name, double seconds) {
  Frame f(int(900 * want.paint.scale), int(580 * want.paint.scale));
  want.draw(f);
  Canvas expect(width, height), got;
  paintOnto(f, expect);
  bool seen = eventually([&] { return capture(w, got) && differ(got, expect).count == 0; }, seconds);
  if (got.width() > 0) keep(name, got);
  if (seen) {
    removeAll(keptPath(name + "-expected.png"));
    return true;
  }
  std::string p = keep(name + "-expected", expect);
  ADD_FAILURE() << "the window did not show the screen at " << width << " x " << height << ": "
                << (got.width() == width && got.height() == height
                        ? describe(differ(got, expect))
                        : strf("its inside is %d x %d", got.width(), got.height()))
                << " (see " << p << " and the window's picture beside it)";
  return false;
}
