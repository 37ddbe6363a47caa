// The build driver: build starts a build (work screen, build log, build task), runBuild fetches
// the sources and runs the setup under a pseudo console, finish settles the outcome and queues
// the action that picks the next screen; cancel stops a build.
//
// Each build has a number (BuildRun::gen). A task whose build is no longer the current one - the
// user stopped it and started another before it wound down - still completes its own log and
// its line in the program log, but never touches the screen, the output lines, pid, reason or
// the pending actions, which belong to the new build: it writes the build run through its handle
// (BuildRun::Handle), which drops the writes of a stale build in one place. A stop sets the build's stop flag, which
// ends its download or unpacking at once; and a task touches the folders only when no older task
// is left (BuildRun::live), so two builds never write them at the same time. Each task works on its
// own copy of the folders and the command (BuildJob), taken when its build starts.
#include <cstdio>
#include <optional>

#include "app/app.h"
#include "app/buildlog.h"
#include "app/feed.h"
#include "app/launchers.h"
#include "app/loghead.h"
#include "app/output.h"
#include "app/reason.h"
#include "app/rootcheck.h"
#include "core/downloads.h"
#include "core/elapsed.h"
#include "config.h"
#include "base/os.h"
#include "base/path.h"
#include "core/fetch.h"
#include "core/log.h"
#include "core/steam.h"
#include "core/unicode.h"
#include "platform/crash.h"
#include "platform/fs.h"
#include "platform/sys.h"
#include "platform/task.h"
#include "term/cmdline.h"
#include "term/term.h"

namespace {

constexpr const char* stoppedNotice = "Stopped. Build again to carry on: finished steps are kept.";
constexpr const char* startText = "Getting the recomp's source";
constexpr const char* windDownText = "Waiting for the stopped build to wind down";
constexpr const char* percentReason =
    "The game folder's path holds %, which cmd would change. Rename the folder or copy the game to another one.";
// The longest build folder that the setup can work in: cmd cannot take a folder of 248 characters
// or more as its current one (Windows keeps room for an 8.3 name below MAX_PATH), so a setup
// started there runs elsewhere (Wine starts it in the Windows folder) or fails half-way. Counted
// in UTF-16 code units, as Windows counts a path. Other systems have no such limit.
constexpr size_t maxBuildDir = 247;

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// Opens a new build log. A name already taken (a second build within the same second) gets a
// number, so that one build's log is never truncated while its task still writes to it.
Result<File> openLog(const std::string& folder, const std::string& name, std::string* path) {
  std::string stem = name.substr(0, name.size() - 4);  // without ".log"
  for (int n = 1;; n++) {
    *path = join({folder, n == 1 ? name : strf("%s-%d.log", stem.c_str(), n)});
    auto f = File::open(*path, File::Read | File::Write | File::Create | File::Excl, 0666);
    if (f.ok() || !fileExists(*path) || n == 100) return f;
  }
}

}  // namespace

std::vector<std::string> BuildJob::written() const {
  std::vector<std::string> out{root};
  for (const Source& s : sources) out.push_back(join({root, s.Dir}));
  out.push_back(join({root, "logs"}));
  out.push_back(join({root, downloadsFolder}));
  return out;
}

std::string logName(const std::string& name, const std::tm& tm) {
  return strf("%s-%04d%02d%02d-%02d%02d%02d.log", name.c_str(), tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
              tm.tm_hour, tm.tm_min, tm.tm_sec);
}

void App::build() {
  // The last check's answer (gameOk): the UI thread never asks the disk itself.
  if (!gameOk) return;

  auto now = std::chrono::system_clock::now();
  BuildJob job;
  job.root = state.Root;
  job.game = state.Game;
  job.found = found;
  job.dir = repoDir();
  // The game's own repository at the installer's commit lands in the build folder; the extra
  // sources beside it.
  job.sources = {{manifest.Repo, commit, manifest.name()}};
  job.sources.insert(job.sources.end(), manifest.Sources.begin(), manifest.Sources.end());
  job.cmd = perOS(manifest.Setup);
  for (std::string& a : job.cmd) {
    // cmd expands %NAME% on its command line whatever the quoting, so a game folder holding %
    // would reach the setup changed (or name another folder).
    if (a.find("{game}") != std::string::npos && job.game.find('%') != std::string::npos &&
        term::cmdLike(job.cmd[0]))
      job.refused = percentReason;
    a = replaceAll(a, "{game}", job.game);
  }
  job.noSetup = manifest.noSetup();
  job.began = now;
  job.saved = state;
  {
    std::tm tm{};
    long off = 0;
    localTime(int64_t(std::chrono::system_clock::to_time_t(now)), &tm, &off);
    job.logName = logName(manifest.name(), tm);
  }
  // The release the game folder holds, where the manifest knows releases: the check's answer
  // for this folder, or that it has not answered yet.
  job.release = releaseText(copy.folder == job.game ? copy : CopyCheck{}, !manifest.Game.Variants.empty());
  job.logHead = strf("recomp installer: %s at %s, %s/%s\ngame: %s\nbuilding in: %s\n", manifest.Repo.c_str(), commit,
                     osName, archName, job.game.c_str(), job.dir.c_str());
  msg.clear();
  details = false;
  {
    std::lock_guard<std::mutex> lock(run.mu);
    BuildRun& r = run;
    // The step a build still winding down was in, for the line its task writes at its end.
    if (r.live.count(r.gen)) r.stoppedIn[r.gen] = r.stepName;
    job.serial = ++r.gen;
    // Under the run's lock, as a build's end takes its save's number: the newer build's state is
    // the one kept.
    job.saveTicket = saveTicket();
    // An older build still winding down is stale from here on: whatever it still downloads or
    // unpacks ends at once.
    if (r.halt) *r.halt = true;
    r.halt = job.stop;
    r.live.insert(job.serial);
    r.screen = Screen::work;
    r.lines.assign(1, "");
    r.stopMark = StopMarker();
    r.step = 0;
    r.steps = 0;
    r.stepText = startText;
    r.stepName = startText;
    r.reason.clear();
    r.start = now;
    r.logPath.clear();
  }
  run.wound.notify_all();  // an older task waiting for its turn learns that it is stale

  startTask([this, job = std::move(job)] {
    ThreadGuard tg;
    // The folders chosen for this build are kept before anything else, as a build that the
    // player stops or that crashes would otherwise lose them.
    save(job.saved, job.saveTicket);
    std::unique_ptr<File> log;
    int64_t code = buildFailed;
    // Before anything is made: a build that would write into the game folder has no log either,
    // since its logs folder may be in the game folder too. Links are resolved here, on the task.
    if (std::string why = gameRefusal(job.written(), job.game); !why.empty()) {
      run.handle(job.serial).setReason(why);
    } else {
      log = openBuildLog(job);
      code = runBuild(job, log.get());
    }
    finish(code, log.get(), job);
  });
}

std::unique_ptr<File> App::openBuildLog(const BuildJob& job) {
  std::string logs = join({job.root, "logs"});
  (void)makeDirs(logs, 0755);
  std::string path;
  auto f = openLog(logs, job.logName, &path);
  // Kept even without a file: the fail screen's button is off then.
  run.handle(job.serial).write([&](BuildRun& r) { r.logPath = path; });
  if (!f.ok()) return nullptr;
  auto log = std::make_unique<File>(std::move(*f));
  (void)log->write(job.logHead);
  (void)log->write(logHeader(logHeaderLines(job)));
  return log;
}

bool App::awaitTurn(std::unique_lock<std::mutex>& lock, uint64_t serial) {
  BuildRun& r = run;
  const BuildRun::Handle handle = r.handle(serial);
  auto mine = [&] { return *r.live.begin() == serial; };
  auto over = [&] { return handle.stoppedLocked(); };
  if (mine()) return true;
  if (over()) return false;
  r.stepText = r.stepName = windDownText;
  r.wound.wait(lock, [&] { return mine() || over(); });
  if (over()) return false;
  r.stepText = r.stepName = startText;
  return true;
}

int64_t App::runBuild(const BuildJob& job, File* log) {
  BuildRun::Handle handle = run.handle(job.serial);
  // Known from the manifest alone: nothing is waited for or downloaded for a build that can
  // never run here.
  if (!job.noSetup.empty()) {
    handle.setReason(job.noSetup);
    return buildFailed;
  }
  // A stopped build's task may still be ending (an unpacking held up by a slow disk, a setup's
  // last output): it must be done with the folders before this one touches them.
  {
    std::unique_lock<std::mutex> lock(run.mu);
    if (!awaitTurn(lock, job.serial)) return buildStopped;
  }

  if (!job.refused.empty()) {
    handle.out(job.refused + "\n", log);
    handle.setReason(job.refused);
    return buildFailed;
  }
  if (size_t n = utf16Units(job.dir); onWindows && n > maxBuildDir) {
    handle.setReason(strf("The build folder's path is too long for the setup (%llu characters; at most %llu). "
                          "Choose a shorter one with \"Change…\".",
                          static_cast<unsigned long long>(n), static_cast<unsigned long long>(maxBuildDir)));
    return buildFailed;
  }
  // The build root, before the first request: a root that cannot hold the build would otherwise
  // be found only after the whole download, under a reason that blames the network.
  if (std::string why = rootRefusal(job.root, job.dir, job.game); !why.empty()) {
    handle.setReason(why);
    return buildFailed;
  }

  for (const Source& s : job.sources) {
    if (handle.stopped()) return buildStopped;
    handle.out(strf("Downloading %s (%s)\n", s.Repo.c_str(), s.Ref.c_str()), log);
    Feed feed(handle, startText, s.Repo);
    handle.setStepName(std::string(startText) + ": " + s.Repo);
    FetchFault fault;
    FetchReport report;
    FetchOptions fo;
    fo.downloads = join({job.root, downloadsFolder});
    fo.stop = job.stop.get();
    fo.progress = &feed;
    fo.fault = &fault;
    fo.report = &report;
    Error e = fetch(s.Repo, s.Ref, join({job.root, s.Dir}), fo);
    // How the archive was got goes to the log alone: the screen's lines are the build's own.
    if (log) (void)log->write(fetchLines(report));
    // The source's figures end with it: the next source, or the setup until its first progress
    // line, starts from the plain text again.
    handle.setStep(startText);
    if (e) {
      // What stays for the next build, a stopped download's included, follows the error.
      std::string left = log ? leftLine(fo.downloads, s.Repo, s.Ref) : "";
      // The stop's own error is no failure of the build; its reason names this download.
      if (handle.stopped()) {
        if (log) (void)log->write(left);
        return buildStopped;
      }
      handle.out(e.message() + "\n", log);
      if (log) (void)log->write(left);
      handle.setReason(downloadReason(s, fault));
      return buildFailed;
    }
    handle.setStepName(startText);
  }

  const std::vector<std::string>& cmd = job.cmd;
  if (handle.stopped()) return buildStopped;

  std::string echo = "\n> ";
  for (size_t i = 0; i < cmd.size(); i++) echo += (i ? " " : "") + cmd[i];
  handle.out(echo + "\n", log);

  auto p = term::startInConsole(job.dir, cmd[0], std::vector<std::string>(cmd.begin() + 1, cmd.end()));
  if (!p.ok()) {
    handle.out(p.error().message() + "\n", log);
    handle.setReason("Could not start the setup: " + p.error().message());
    return buildFailed;
  }

  // A stop that came between the last check and now found no pid to kill: the setup must not run
  // on behind the start screen, so it is ended here. Its output is still read to the end.
  if (!handle.setPid(p->pid())) term::killTree(p->pid());

  // The reads split the console's output anywhere: the cleaner holds back an unfinished sequence,
  // CR LF or character until the next read completes it, and gives out what it holds at the end.
  term::Cleaner clean;
  char buf[4096];
  for (;;) {
    auto n = p->read(buf, sizeof buf);
    if (!n.ok() || *n == 0) break;
    handle.out(clean.feed(std::string_view(buf, *n)), log);
  }
  handle.out(clean.flush(), log);
  return p->wait();
}

void App::finish(int64_t code, File* log, const BuildJob& job) {
  BuildRun::Handle handle = run.handle(job.serial);
  // The build's own folder: a root chosen while it ran is for the next build. Listed here on the
  // task, before the screen is told.
  std::vector<std::string> built = launchersIn(manifest, job.dir);
  // Whether its done screen offers "Add to Steam", asked here for the same reason.
  const bool steam = code == 0 && !built.empty() && steamOffered();
  // Built is saved with the folders it was built for; folders chosen while the build ran stay in
  // memory for the next build, which saves them when it starts. Numbered under the run's lock, so
  // that a newer build's save comes after it; written before the done screen shows.
  if (code == 0 && !built.empty()) {
    std::optional<uint64_t> ticket;
    {
      std::lock_guard<std::mutex> lock(run.mu);
      if (!handle.stoppedLocked()) ticket = saveTicket();
    }
    if (ticket) save(State{job.root, job.game, commit}, *ticket);
  }
  std::lock_guard<std::mutex> lock(run.mu);
  BuildRun& r = run;
  // From here on this task no longer touches the folders: a newer build waiting for it goes on.
  r.live.erase(job.serial);
  r.wound.notify_all();
  std::string why;
  if (handle.currentLocked()) {
    r.pid = 0;
    if (r.screen != Screen::work) code = buildStopped;
    actions.post([this, code, handle, dir = job.dir, built, steam]() mutable {
      launchers = built;
      if (!handle.current()) return;  // a newer build owns the screen
      if (code == 0 && !launchers.empty()) {
        state.Built = commit;
        doneDir = dir;
        steamShown = steam;
        std::lock_guard<std::mutex> lock(run.mu);
        run.screen = Screen::done;
      } else if (code != buildStopped) {
        std::lock_guard<std::mutex> lock(run.mu);
        run.screen = Screen::fail;
      }
    });
    // The setup's own reason: the text after "Setup stopped:" in the newest line that holds it,
    // found as the output streamed in (a long line on screen may have lost its middle).
    if (r.reason.empty())
      if (auto found = r.stopMark.reason(r.lines.size())) r.reason = std::string(trimSpace(*found));
    if (r.reason.empty() && code != 0)
      r.reason = strf("The setup ended with exit code %lld.", static_cast<long long>(code));
    if (!r.reason.empty()) r.reason = upperFirst(r.reason);
    // A stop is the user's: its reason is where the build was, not a code the setup never gave.
    if (code == buildStopped) r.reason = stoppedReason(r.stepName);
    why = r.reason;
  } else {
    // Stale: the lines and reason belong to the new build; this one was stopped.
    code = buildStopped;
    why = stoppedReason(r.stoppedIn[job.serial]);
  }
  r.stoppedIn.erase(job.serial);

  auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - job.began);
  if (log) {
    if (code == buildStopped) (void)log->write("\n" + why + "\n");
    (void)log->write(strf("\n== exit code %lld after %s\n", static_cast<long long>(code), elapsed(took.count()).c_str()));
    note("setup exit %lld: %s (its output: %s)", static_cast<long long>(code), why.c_str(), log->path().c_str());
    (void)log->close();
  } else {
    note("setup exit %lld: %s", static_cast<long long>(code), why.c_str());
  }
}

void App::showStart() {
  std::lock_guard<std::mutex> lock(run.mu);
  run.screen = Screen::start;
}

void App::cancel() {
  int64_t p;
  msg = stoppedNotice;
  {
    std::lock_guard<std::mutex> lock(run.mu);
    p = run.pid;
    run.screen = Screen::start;
    if (run.halt) *run.halt = true;  // a download or an unpacking under way ends at once
  }
  run.wound.notify_all();
  // Outside the lock: the build task may still record output while the tree is ended.
  if (p != 0) term::killTree(p);
}
