// The window resized every way, with the frame checked after each size.
#include "support/resize.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "support/look.h"

void resizeAnyWay(WindowId win, App& want, const std::vector<std::pair<int, int>>& sizes, const std::string& prefix,
                  const std::function<std::string()>& trouble) {
  const std::string ring[] = {"choose-game", "choose-root", "build"};
  size_t tabs = 0;
  auto nextFocus = [&] {
    ASSERT_TRUE(pressKeys(win, {"Tab"}));
    want.focus = ring[tabs++ % 3];
    want.focusScr = startScreen;
  };
  for (int round = 0; round < 3; round++) {
    for (auto [w, h] : sizes) {
      SCOPED_TRACE(strf("round %d, %d x %d", round + 1, w, h));
      ASSERT_TRUE(resizeWindow(win, w, h));
      nextFocus();
      ASSERT_TRUE(showsClipped(win, want, w, h, strf("%sresize-%dx%d", prefix.c_str(), w, h))) << trouble();
      std::string why = trouble();
      ASSERT_TRUE(why.empty()) << why;
    }
  }
  for (int i = 0; i < 40; i++) {
    ASSERT_TRUE(resizeWindow(win, 300 + 37 * i % 760, 200 + 53 * i % 580));
    if (i % 8 == 0) nextFocus();
  }
  ASSERT_TRUE(resizeWindow(win, 640, 480));
  nextFocus();
  ASSERT_TRUE(showsClipped(win, want, 640, 480, prefix + "resize-after-burst")) << trouble();
  std::string why = trouble();
  ASSERT_TRUE(why.empty()) << why;
}
