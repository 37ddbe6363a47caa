// A game pad in the real window on Linux. This process runs the App in its real window (SDL2,
// under Xvfb) and plugs SDL's virtual game controller in once the window runs, as a player plugs
// a pad in: its D-pad and stick walk the start screen, A starts a build against the local code
// host, B leaves the running build alone, the failure screen is walked and left with B; pulled
// out with a direction held, the pad leaves nothing held, and plugged in again it works at once.
// The pad's presses are set on the window's own thread, one tick held: the tests never depend on
// how fast the machine runs.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "base/path.h"
#include "config.h"
#include "gfx/canvas.h"
#include "support/codehost.h"
#include "support/driven.h"
#include "support/later.h"
#include "support/look.h"
#include "support/proc.h"
#include "support/screen.h"
#include "support/tmp.h"
#include "support/ui.h"
#include "support/zipwrite.h"

using namespace std::chrono_literals;

namespace {

// SDL's virtual game controller, worked through the window's thread.
class VirtualPad {
 public:
  explicit VirtualPad(Driven& w) : w_(w) {}
  ~VirtualPad() { (void)unplug(); }

  // Attaches it: SDL announces it to the window as a pad plugged in.
  bool plug() {
    auto ok = w_.onWindow([this] {
      SDL_VirtualJoystickDesc d{};
      d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
      d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
      d.naxes = SDL_CONTROLLER_AXIS_MAX;
      d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
      d.name = "pad test";
      int index = SDL_JoystickAttachVirtualEx(&d);
      if (index < 0) {
        error_ = SDL_GetError();
        return false;
      }
      js_ = SDL_JoystickOpen(index);
      if (!js_) error_ = SDL_GetError();
      return js_ != nullptr;
    });
    return ok.value_or(false);
  }
  // Detaches it, whatever it holds: SDL announces it to the window as a pad pulled out. then
  // runs on the window's thread right after, at the same tick.
  bool unplug(std::function<void()> then = nullptr) {
    if (!js_) return true;
    auto ok = w_.onWindow([this, then] {
      SDL_JoystickID id = SDL_JoystickInstanceID(js_);
      SDL_JoystickClose(js_);
      js_ = nullptr;
      bool detached = false;
      for (int i = 0; i < SDL_NumJoysticks() && !detached; i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) detached = SDL_JoystickDetachVirtual(i) == 0;
      if (then) then();
      return detached;
    });
    return ok.value_or(false);
  }
  // Button b down at one tick and up at the next: the window's next tick sees it pressed and held,
  // the one after let go.
  bool tap(SDL_GameControllerButton b) { return set([=, this] { return button(b, 1); }) && set([=, this] { return button(b, 0); }); }
  bool hold(SDL_GameControllerButton b) { return set([=, this] { return button(b, 1); }); }
  // The left stick leant along one axis for one tick, then back in the middle.
  bool lean(SDL_GameControllerAxis a, Sint16 v) {
    return set([=, this] { return SDL_JoystickSetVirtualAxis(js_, a, v) == 0; }) &&
           set([=, this] { return SDL_JoystickSetVirtualAxis(js_, a, 0) == 0; });
  }
  const std::string& error() const { return error_; }

 private:
  bool button(SDL_GameControllerButton b, Uint8 v) { return SDL_JoystickSetVirtualButton(js_, b, v) == 0; }
  template <class F>
  bool set(F f) {
    return js_ && w_.onWindow(f).value_or(false);
  }

  Driven& w_;
  SDL_Joystick* js_ = nullptr;
  std::string error_;
};

const std::string gameRepo = "brenvik/quillon-recomp";
constexpr const char* title = "pad window test";

class PadWindow : public testing::Test {
 protected:
  PadWindow() : env_(host), config_("XDG_CONFIG_HOME", tmp / "config"), game(tmp / "Quillon CD") {}

  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no display for the window: run under xvfb-run";
    put(join({game, "FILE0001.EXE"}), "MZ");
    host.archive(gameRepo, commit, makeZip({zfile("quillon-recomp-x/README.md", "# quillon\n")}));
    prepare(a, tmp / "root");
    a.manifest.Repo = gameRepo;
    a.manifest.Play = "Quillon*";
    // Runs until the test lets it go on, then stops with a reason of its own.
    a.manifest.Setup = {{osName,
                         {toolPath("fakesetup"), "say:[1/2] Working\\r\\n", "await:" + go(),
                          "say:Setup stopped: the test let it stop.\\r\\n", "exit:3"}}};
    a.state.Game = game;
    a.found = "Chosen by you";
    a.stateFile = tmp / "config/vostrel/quillon-recomp.json";
    ASSERT_TRUE(settleGame(a));
  }

  std::string go() const { return tmp / "go"; }

  // Waits until the window's pixel at (x, y) has the colour c; keeps the picture as NAME.png.
  bool shows(WindowId win, int x, int y, Color c, const std::string& name) {
    Canvas img;
    bool ok = eventually([&] { return capture(win, img) && img.width() > x && img.at(x, y) == c; }, 10);
    keep(name, img);
    return ok;
  }

  TempDir tmp;
  CodeHost host;
  OwnTemp temp;

 private:
  HostEnv env_;
  ScopedEnv config_;

 protected:
  std::string game;
  App a;
  Driven w{a};
};

}  // namespace

TEST_F(PadWindow, DrivesTheScreensAndABuild) {
  std::thread driver([&] {
    VirtualPad pad(w);
    [&] {
      WindowId win = 0;
      ASSERT_TRUE(eventually([&] { return (win = findWindow(title)) != 0; }, 20)) << "the window did not open";
      (void)parkPointer();  // no hover colour on any button
      ASSERT_TRUE(focusWindow(win));
      // The window has the keyboard focus and has started the pads (after its first frame): the
      // pad is plugged in while it runs.
      ASSERT_TRUE(eventually(
          [&] {
            return w.onWindow([] { return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0 && SDL_GetKeyboardFocus() != nullptr; })
                .value_or(false);
          },
          20))
          << "the window has no keyboard focus, or did not start the game controllers";
      ASSERT_TRUE(pad.plug()) << pad.error();

      // The start screen: the first press shows the ring on "Build my recomp" (where A acts), on
      // the window's pixels too; then the D-pad and the stick walk the column of buttons.
      ASSERT_TRUE(pad.tap(SDL_CONTROLLER_BUTTON_DPAD_UP));
      EXPECT_EQ(w.focus(), "build");
      EXPECT_TRUE(shows(win, 633, 505, a.paint.accent, "pad-start-ring")) << "no ring left of \"Build my recomp\"";
      const struct {
        std::function<bool()> press;
        const char* what;
        const char* focus;
      } road[] = {
          {[&] { return pad.tap(SDL_CONTROLLER_BUTTON_DPAD_UP); }, "D-pad up", "choose-root"},
          {[&] { return pad.lean(SDL_CONTROLLER_AXIS_LEFTY, -32768); }, "stick up", "choose-game"},
          {[&] { return pad.tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT); }, "D-pad left, to nothing", "choose-game"},
          {[&] { return pad.lean(SDL_CONTROLLER_AXIS_LEFTY, 32767); }, "stick down", "choose-root"},
          {[&] { return pad.lean(SDL_CONTROLLER_AXIS_LEFTX, 12000); }, "stick right, inside the dead zone", "choose-root"},
          {[&] { return pad.tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN); }, "D-pad down", "build"},
      };
      for (const auto& r : road) {
        ASSERT_TRUE(r.press()) << r.what;
        EXPECT_EQ(w.focus(), r.focus) << r.what;
      }
      EXPECT_TRUE(shows(win, 673, 300, panel, "pad-start-no-ring-on-change")) << "a ring left on \"Change…\"";

      // A presses the focused "Build my recomp": the build downloads and runs its setup.
      ASSERT_TRUE(pad.tap(SDL_CONTROLLER_BUTTON_A));
      EXPECT_EQ(w.screen(), Screen::work);
      ASSERT_TRUE(eventually(
          [&] {
            return w.onWindow([&] {
                      std::lock_guard<std::mutex> lock(a.run.mu);
                      return a.run.stepText == "Working";
                    })
                .value_or(false);
          },
          60))
          << "the setup did not start";
      // B is nothing here: the build goes on (to its own end, when the test is slow).
      ASSERT_TRUE(pad.tap(SDL_CONTROLLER_BUTTON_B));
      Screen s = w.screen();
      EXPECT_TRUE(s == Screen::work || s == Screen::fail) << "B on the work screen gave the " << s << " screen";
      EXPECT_EQ(w.onWindow([&] { return a.msg; }).value_or("?"), "") << "B stopped the build";

      // The setup stops: the failure screen, walked from "Try again" (where A acts) to "Back".
      put(go());
      ASSERT_TRUE(eventually([&] { return w.screen() == Screen::fail; }, 60)) << "no failure screen";
      const struct {
        SDL_GameControllerButton b;
        const char* focus;
      } fail[] = {{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "build"},
                  {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "open-log"},
                  {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "back"},
                  {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "back"}};
      for (const auto& f : fail) {
        ASSERT_TRUE(pad.tap(f.b));
        EXPECT_EQ(w.focus(), f.focus);
      }
      EXPECT_TRUE(shows(win, 35, 538, a.paint.accent, "pad-fail-ring-on-back")) << "no ring left of \"Back\"";
      ASSERT_TRUE(pad.tap(SDL_CONTROLLER_BUTTON_B));
      EXPECT_EQ(w.screen(), Screen::start) << "B is \"Back\" on the failure screen";

      // Pulled out with up held: from the next tick on nothing is held, and the focus stays where
      // it is (a direction left held would go on moving it every 120 ms).
      ASSERT_TRUE(pad.hold(SDL_CONTROLLER_BUTTON_DPAD_UP));
      ASSERT_TRUE(w.onWindow([&] { return (w.pad.held & padUp) != 0; }).value_or(false)) << "up is not held";
      EXPECT_NE(w.focus(), "");
      // Watched from the tick after the one that pulls it out: that one's input was read before.
      ASSERT_TRUE(pad.unplug([&] {
        w.watchFrom = w.ticks + 1;
        w.heldSince = 0;
      }));
      std::string after = w.focus();
      ASSERT_TRUE(w.waitTicks(20, 700ms));
      EXPECT_EQ(w.focus(), after) << "the focus moved after the pad was pulled out";
      EXPECT_EQ(w.onWindow([&] { return w.heldSince; }).value_or(0xff), 0) << "buttons held after the pad was pulled out";

      // Plugged in again: it works at once.
      ASSERT_TRUE(pad.plug()) << pad.error();
      ASSERT_TRUE(w.onWindow([&] {
                     w.pressedSeen = 0;
                     return true;
                   }).value_or(false));
      ASSERT_TRUE(pad.tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
      EXPECT_EQ(w.onWindow([&] { return w.pressedSeen; }).value_or(0), padDown);
      ASSERT_TRUE(pad.tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
      EXPECT_EQ(w.focus(), "build");
    }();
    (void)pad.unplug();
    w.stop = true;
  });
  WindowOptions ws;
  ws.title = title;
  Error e = runWindow(w, ws);
  driver.join();
  EXPECT_FALSE(e) << e.message();
}
