// The main routine: flags, crash guard, start line, start-up, then the window and its frame loop;
// once the window is up, the background search for the game, the optional build and the update
// check.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/flags.h"
#include "app/shots.h"
#include "config.h"
#include "core/log.h"
#include "platform/crash.h"
#include "platform/media.h"
#include "platform/sys.h"

static int run(int argc, char** argv) {
  std::vector<std::string> line = commandLine(argc, argv);
  std::string program = line.empty() ? "recomp-installer" : line[0];
  std::vector<std::string> args(line.begin() + (line.empty() ? 0 : 1), line.end());
  FlagParse fp = parseFlags(program, args);
  if (fp.exit >= 0) {
    std::fputs(fp.text.c_str(), stderr);
    return fp.exit;
  }

  installGuard();
  note("start %s %s (%s)", program.c_str(), version, commit);

  auto made = newApp();
  if (!made.ok()) fatal(made.error());
  // Never freed: background tasks (a build winding down, a folder dialog, the update check) may
  // still use the record after the loop has ended, and the process exits without waiting for them.
  App& a = *made->release();
  // With -shots a director drives the App through its scenes, in the window's place.
  std::optional<ShotDirector> director;
  if (!fp.flags.shots.empty()) director.emplace(a, fp.flags.shots);

  WindowOptions ws;
  ws.title = a.manifest.Title + " \u2014 recomp installer " + version;
  ws.w = designWidth;
  ws.h = designHeight;
  ws.tps = 30;
  // Background work starts once the window is up (see WindowOptions::opened).
  ws.opened = [&a, build = fp.flags.build, shots = director.has_value()] {
    // The start-up check of the game folder and the search for a game (registry, Steam, discs)
    // run beside the window; the scenes of the screenshot mode stand alone. The first frame waits
    // a moment for the check's answer, so that it does not show "not found" for a game that is
    // there; a slow or dead disk holds the window up no longer than that.
    if (!shots) a.scan(std::chrono::milliseconds(100));
    if (build) {
      a.build();
      // A game that the search finds later is built then.
      a.buildOnFind = a.run.screen != Screen::work;
    }
    std::string v = version;
    if (!v.empty() && v[0] == 'v' && !shots) a.startUpdateCheck();
  };
  WindowClient& client = director ? static_cast<WindowClient&>(*director) : a;
  if (Error e = runWindow(client, ws)) fatal(e);
  return 0;
}

int main(int argc, char** argv) {
  crashBoxMode();
  quietMissingMedia();
  // Nothing is caught here: an exception that escapes reaches the crash guard at the throw, so
  // that the logged stack is the throw's, not this function's.
  // Background tasks (a build, the update check, waiters) end with the process.
  exitNow(run(argc, argv));
}
