// The installer's start as startup_bench times it: what the main routine does (the start line,
// newApp, the update check on its own thread, the window), ending as soon as the first frame has
// been drawn and presented. It links what the installer links and nothing more. The tick rate is
// raised so that the tick that ends the loop follows the first frame at once instead of a
// thirtieth of a second later.
#include <unistd.h>

#include <cstdio>

#include "app/app.h"
#include "config.h"
#include "core/log.h"
#include "platform/crash.h"

namespace {

// Ends the loop at the second tick: the first tick's frame has been presented by then.
struct FirstFrame : WindowClient {
  App& a;
  int ticks = 0;
  explicit FirstFrame(App& app) : a(app) {}
  void layout(int w, int h, double s, int* sw, int* sh) override { a.layout(w, h, s, sw, sh); }
  bool tick(const Input& in) override { return ++ticks < 2 && a.tick(in); }
  void draw(Frame& f) override { a.draw(f); }
  bool hand() const override { return a.hand(); }
};

}  // namespace

int main() {
  installGuard();
  note("start %s %s (%s)", "startup_installer", version, commit);
  auto made = newApp();
  if (!made.ok()) {
    std::fprintf(stderr, "%s\n", made.error().message().c_str());
    return 1;
  }
  App& a = *made->release();
  a.startUpdateCheck();
  FirstFrame g(a);
  WindowOptions ws;
  ws.title = a.manifest.Title + " \u2014 recomp installer " + version;
  ws.tps = 1000;
  if (Error e = runWindow(g, ws)) {
    std::fprintf(stderr, "%s\n", e.message().c_str());
    return 1;
  }
  _exit(0);
}
