// The check of a large game file on a slow disc, in a real window: runWindow in this process with
// the App as its client (the installer's own start-up check of the saved folder), and the file
// layer's read watch letting the reads through a few at a time, as a slow disc would. Once the
// check has taken half a second the note's place gives its figures, which move as the reads go on;
// at its end the warning for a copy that is none of the known releases. The window's pixels are
// compared with the frame that another App of the test draws; the pictures are kept in
// BUILD_DIR/window-shots.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/app.h"
#include "base/os.h"
#include "base/path.h"
#include "gfx/window.h"
#include "support/look.h"
#include "support/proc.h"
#include "support/readgate.h"
#include "support/screen.h"
#include "support/tmp.h"
#include "support/ui.h"

using namespace std::chrono_literals;

TEST(CopyCheckWindow, SlowCheckShowsItsFiguresThenTheAnswer) {
  if (!haveDisplay()) GTEST_SKIP() << "no display for the window: run under xvfb-run";
  TempDir tmp;
  ScopedEnv config(onWindows ? "APPDATA" : "XDG_CONFIG_HOME", tmp / "config");
  const std::string game = tmp / "Quillon CD";
  const uint64_t size = 640000000;
  putSized(join({game, "FILE0001.EXE"}), size);

  App a;
  prepareFrom(a, fixturePath("installers/releases.json"));
  a.state.Root = tmp / "root";
  a.state.Game = game;
  App want;
  prepareFrom(want, fixturePath("installers/releases.json"));
  want.state = a.state;
  want.found = "The folder you chose before";
  want.gameOk = true;  // as render() finds it, for the frame drawn here
  want.copy.is = CopyCheck::Is::checking;
  want.copy.began = std::chrono::steady_clock::now() - 1h;
  want.copy.progress = std::make_shared<CopyProgress>();
  want.copy.progress->total = size;

  ReadGate gate(game);
  gate.hold();
  // Out of the way before the window opens: a pointer that leaves the window later is not seen
  // to leave, and the button it was over would keep its hover colour.
  ASSERT_TRUE(parkPointer()) << "the pointer could not be moved out of the window's way";
  const std::string title = "copy check window test";
  std::thread driver([&] {
    // Ends the window's loop from here: actions are the one way in from another thread.
    auto end = [&] { a.queue([&a] { a.quitting = true; }); };
    WindowId win = 0;
    if (!eventually([&] { return (win = findWindow(title)) != 0; }, 30)) {
      ADD_FAILURE() << "the window did not open";
      return end();
    }
    // 229 and 458 reads of readSize: 60.0 and 120.0 MB.
    for (auto [reads, figure] : {std::pair{229, "60.0"}, std::pair{458, "120.0"}}) {
      if (!gate.holdAt(reads)) {
        ADD_FAILURE() << "the check did not read " << reads << " times";
        return end();
      }
      want.copy.progress->done = uint64_t(reads) * readSize;
      Frame f;
      drawWhole(want, f);
      const std::string said = std::string("Checking your copy of Quillon (CD): ") + figure + " of 640.0 MB";
      EXPECT_NE(textOp(f, said), nullptr) << "the expected frame does not say " << said;
      if (!showsScreen(win, want, std::string("copy-checking-") + figure)) return end();
    }
    gate.release();
    want.copy = CopyCheck{};
    want.copy.is = CopyCheck::Is::unknown;
    want.copy.differs = "FILE0001.EXE";
    // The rest of the file, at the speed of this machine's hash (or Wine's).
    EXPECT_TRUE(showsScreen(win, want, "copy-unknown-after-the-slow-check", 120));
    end();
  });
  WindowOptions ws;
  ws.title = title;
  // As the installer's start-up: the check of the saved folder, then of its copy.
  ws.opened = [&a] { a.scan(std::chrono::milliseconds(100)); };
  Error e = runWindow(a, ws);
  driver.join();
  EXPECT_FALSE(e) << e.message();
}
