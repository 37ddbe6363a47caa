// The check of the game folder's release: started on a background task whenever the folder is
// found, chosen or dropped (or found again after it was gone), one answer taken per folder, a
// newer check stopping the one before; and its texts.
#include "app/copycheck.h"

#include <algorithm>

#include "app/app.h"
#include "core/log.h"
#include "core/progress.h"
#include "platform/crash.h"
#include "platform/task.h"

std::string copyNote(const CopyCheck& c, std::string_view gameName, std::chrono::steady_clock::time_point now,
                     bool* warns) {
  *warns = false;
  if (c.is == CopyCheck::Is::unknown) {
    *warns = true;
    return "This copy of " + std::string(gameName) + " is not one the recomp knows: " + c.differs +
           " differs from every known release. The build may fail.";
  }
  if (c.is == CopyCheck::Is::checking && c.progress && now - c.began > copyFiguresAfter) {
    uint64_t total = c.progress->total, done = std::min<uint64_t>(c.progress->done, total);
    return "Checking your copy of " + std::string(gameName) + ": " + megabytesOf(int64_t(done), int64_t(total));
  }
  return "";
}

std::string copyFound(const CopyCheck& c) { return c.is == CopyCheck::Is::known ? " (" + c.release + ")" : ""; }

std::string releaseText(const CopyCheck& c, bool anyKnown) {
  if (!anyKnown) return "";
  switch (c.is) {
    case CopyCheck::Is::known: return c.release;
    case CopyCheck::Is::unknown: return "unknown (" + c.differs + " differs from every known release)";
    case CopyCheck::Is::checking: return "unknown (its files were still being checked)";
    case CopyCheck::Is::none: break;
  }
  return "unknown (its files were not checked)";
}

void App::checkCopy() {
  CopyCheck& c = copy;
  // The check under way is for another folder, or for this one as it was before it went: its
  // answer is not wanted any more.
  if (c.progress) c.progress->stop = true;
  const uint64_t serial = ++c.serial;
  c = CopyCheck{};
  c.serial = serial;
  if (manifest.Game.Variants.empty() || !gameOk || state.Game.empty()) return;
  c.is = CopyCheck::Is::checking;
  c.folder = state.Game;
  c.began = std::chrono::steady_clock::now();
  c.progress = std::make_shared<CopyProgress>();
  startTask([post = poster, this, variants = manifest.Game.Variants, dir = c.folder, progress = c.progress, serial] {
    ThreadGuard tg;
    CopyAnswer a = identifyCopy(variants, dir, *progress);
    switch (a.is) {
      case CopyAnswer::Is::known: note("the game in %s is %s", dir.c_str(), a.release.c_str()); break;
      case CopyAnswer::Is::unknown:
        note("the game in %s is no known release: %s differs from every one", dir.c_str(), a.differs.c_str());
        break;
      case CopyAnswer::Is::failed: note("the game's files in %s could not be checked: %s", dir.c_str(), a.why.c_str()); break;
      case CopyAnswer::Is::stopped: return;
    }
    post->post([this, a, serial] {
      CopyCheck& c = copy;
      if (c.serial != serial) return;  // a newer check, or none, has taken its place
      c.progress.reset();
      if (a.is == CopyAnswer::Is::known) {
        c.is = CopyCheck::Is::known;
        c.release = a.release;
      } else if (a.is == CopyAnswer::Is::unknown) {
        c.is = CopyCheck::Is::unknown;
        c.differs = a.differs;
      } else {
        c.is = CopyCheck::Is::none;  // nothing to say: the log has why
      }
    });
  });
}
