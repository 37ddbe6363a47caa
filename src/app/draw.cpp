// draw: each frame's views made from the record and a copy of the build run, handed to the
// screens; the keyboard focus and the play column's scroll reset when the screen changes.
#include <chrono>
#include <mutex>

#include "app/app.h"
#include "app/open.h"
#include "config.h"

void App::draw(Frame& dst) {
  // A fresh list, not a cleared one: hits holds the list of the frame before.
  paint.nextHits = std::vector<Hit>();
  paint.hover = false;
  paint.clipHits.reset();
  if (firstFrame == 0) firstFrame = 1;
  if (paint.fallback) dst.fonts = paint.fallback->generation();

  // What the build run and the update check show, copied once under their locks: no lock is
  // held while the screens measure and draw text.
  const BuildView shown = run.view();
  std::string tag;
  {
    std::lock_guard<std::mutex> lock(update.mu);
    tag = update.tag;
  }
  ChromeView chrome;
  chrome.title = manifest.Title;
  chrome.version = version;
  chrome.updateTag = tag;
  chrome.notice = msg;
  chrome.openUpdate = [this] {
    // Read when clicked: the update check writes it under the notice's lock from its own thread.
    std::string url;
    {
      std::lock_guard<std::mutex> l(update.mu);
      url = update.url;
    }
    openWithSystem(url);
  };
  // The keyboard focus belongs to one screen's buttons, and so does the scroll of the play buttons.
  if (shown.screen != focusScreen) {
    paint.focus.clear();
    focusScreen = shown.screen;
    doneScroll = 0;
  }
  drawHeader(paint, dst, chrome);
  drawScreen(dst, shown);
  drawNotice(paint, dst, chrome);
}

void App::drawScreen(Frame& dst, const BuildView& shown) {
  switch (shown.screen) {
    case Screen::start: {
      const Derived& d = folderTexts();
      StartView v;
      // The last check's answer: drawing never asks the disk (see gameOk).
      v.gameOk = gameOk;
      // Fitted with the release found, once its check has answered (folderTexts); the check's
      // figures (read from its task each frame, so that they move) or the unknown copy's warning
      // take the note's place.
      v.found = d.foundText;
      v.gameText = d.gameText;
      v.gameName = manifest.Game.Name;
      if (!gameOk) v.filesText = manifest.filesText();
      v.buildText = d.buildText;
      std::string cannot = manifest.noSetup();
      v.cannotBuild = !cannot.empty();
      v.note = cannot.empty() ? perOS(manifest.Note) : cannot;
      if (gameOk && cannot.empty()) {
        std::string said = copyNote(copy, manifest.Game.Name, std::chrono::steady_clock::now(), &v.noteWarns);
        if (!said.empty()) v.note = std::move(said);
      }
      v.chooseGame = [this] { chooseGame(); };
      v.chooseRoot = [this] { chooseRoot(); };
      v.build = [this] { build(); };
      drawStart(paint, dst, v);
      break;
    }
    case Screen::work: {
      WorkView v;
      v.run = &shown;
      v.details = details;
      v.toggleDetails = [this] { details = !details; };
      v.cancel = [this] { cancel(); };
      drawWork(paint, dst, v);
      break;
    }
    case Screen::done: {
      const Derived& d = folderTexts();
      DoneView v;
      v.doneText = d.doneText;
      v.playLabels = &d.playLabels;
      v.plays = &d.plays;
      v.playActions = &d.playActions;
      v.scroll = &doneScroll;
      v.newer = !state.Built.empty() && state.Built != commit;
      v.desktop = [this] { desktop(); };
      // doneDir is read when clicked: a copy per frame would cost as much as the folder is long.
      v.openFolder = [this] { openWithSystem(doneDir); };
      v.rebuild = [this] { showStart(); };
      v.steam = steamShown;
      v.addToSteam = [this] { addToSteam(); };
      drawDone(paint, dst, v);
      break;
    }
    case Screen::fail: {
      FailView v;
      v.run = &shown;
      // Another try can never work where the manifest has no setup command for this system.
      v.canRetry = manifest.noSetup().empty();
      v.back = [this] { showStart(); };
      v.openLog = [log = shown.logPath] { openWithSystem(log); };
      v.retry = [this] { build(); };
      drawFail(paint, dst, v);
      break;
    }
    case Screen::none: break;
  }
}
