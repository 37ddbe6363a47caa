// The check of which known release the game folder holds, as the window keeps it: started on a
// background task when the folder is found, chosen or dropped, its answer through the action
// queue; the start screen's three texts (the release after the found line, the unknown copy's
// warning with the build still on, the figures of a check that takes longer than half a second);
// a newer folder stopping the check of an older one; a game that comes back checked again; and
// nothing read or said for a manifest that knows no release.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/os.h"
#include "base/path.h"
#include "core/manifest.h"
#include "platform/fs.h"
#include "platform/sha256.h"
#include "support/later.h"
#include "support/proc.h"
#include "support/readgate.h"
#include "support/screen.h"

using namespace std::chrono_literals;

namespace {

const std::string english = "MZ English 1.1", german = "MZ German 1.0";

std::string digest(const std::string& bytes) {
  auto d = sha256Of(bytes);
  return d.ok() ? hexDigest(*d) : "";
}

// The file-status calls under one folder made on the UI thread (this one), as the status watch
// (watchFileStatus) sees them. Shared with the watch, so that a task still at it after the test
// finds it alive.
struct OnUi {
  std::string under;
  std::thread::id ui = std::this_thread::get_id();
  std::mutex mu;
  std::vector<std::string> calls;

  void status(const std::string& p) {
    if (p.compare(0, under.size(), under) != 0 || std::this_thread::get_id() != ui) return;
    std::lock_guard<std::mutex> lock(mu);
    calls.push_back(p);
  }
};

class CopyCheckTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ui->under = tmp.path();
    watchFileStatus([ui = ui](const std::string& p) { ui->status(p); });
    gate = std::make_unique<ReadGate>(tmp.path());
    // The checks' lines go to a program log of the test's own.
    config = std::make_unique<ScopedEnv>(onWindows ? "APPDATA" : "XDG_CONFIG_HOME", tmp / "config");
    a.manifest.Note = {{"default", "The build takes a few minutes."}};
    a.manifest.Game.Variants = {{"English 1.1", {{"FILE0001.EXE", digest(english)}}},
                                {"German 1.0", {{"FILE0001.EXE", digest(german)}}}};
    a.checkDue = std::chrono::steady_clock::now() + 1h;  // no timed check of the folder unless asked
  }
  void TearDown() override {
    gate.reset();
    watchFileStatus(nullptr);
    config.reset();
  }

  std::string gameDir(const std::string& name, const std::string& content) {
    std::string d = tmp / name;
    put(join({d, "file0001.exe"}), content);
    return d;
  }
  // Runs the answers queued until the copy's check has answered.
  bool answered() {
    return eventually([&] {
      runLater(a);
      return !a.checking && !a.offering && a.copy.is != CopyCheck::Is::checking;
    });
  }
  // The note's place: the text of every line drawn there, in order, and their colour.
  std::pair<std::string, Color> notePlace() {
    std::string s;
    Color c{};
    for (const Op& o : texts(f)) {
      if (o.y < 376 || o.y >= 470 || o.x != 36) continue;
      s += (s.empty() ? "" : " ") + o.s;
      c = o.c;
    }
    return {s, c};
  }
  // "Choose folder…" answered with dir, and the check of it taken. The file calls on the UI
  // thread before it (the test's own setting up) are forgotten.
  void pick(const std::string& dir) {
    {
      std::lock_guard<std::mutex> lock(ui->mu);
      ui->calls.clear();
    }
    a.takeGame(dir);
    ASSERT_TRUE(eventually([&] {
      runLater(a);
      return a.state.Game == dir;
    }));
  }

  std::shared_ptr<OnUi> ui = std::make_shared<OnUi>();
  std::unique_ptr<ReadGate> gate;
  std::unique_ptr<ScopedEnv> config;
};

const std::string unknownWarning =
    "This copy of Quillon (CD) is not one the recomp knows: file0001.exe differs from every known release. The build "
    "may fail.";

// A known release is named after the found line, the note stays; an unknown copy (another file,
// or none at all: the proof's other spelling alone) puts the warning in the note's place in the
// warning colour, the file named as it is on disk, with the build button on.
TEST_F(CopyCheckTest, KnownAndUnknownCopiesOnTheStartScreen) {
  const struct {
    const char* name;
    std::string content;
    std::string found, note;
    Color c;
  } cases[] = {
      {"English", english, "Chosen by you (English 1.1)", "The build takes a few minutes.", dim},
      {"German", german, "Chosen by you (German 1.0)", "The build takes a few minutes.", dim},
      {"patched", "MZ patched", "Chosen by you", unknownWarning, warn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pick(gameDir(c.name, c.content));
    ASSERT_TRUE(answered());
    screen();
    EXPECT_NE(textOp(f, c.found), nullptr) << "no found line " << c.found;
    auto [note, colour] = notePlace();
    EXPECT_EQ(note, c.note);
    EXPECT_EQ(colour, c.c);
    EXPECT_EQ(a.paint.nextHits.size(), 3u) << "the build button is off";
    EXPECT_EQ(gate->madeOn(std::this_thread::get_id()), 0) << "reads on the UI thread";
    std::lock_guard<std::mutex> lock(ui->mu);
    EXPECT_EQ(ui->calls, std::vector<std::string>{}) << "file-status calls on the UI thread";
  }
}

// A check that reads slowly: for its first half second the note stays; after that the note's
// place gives its figures, which move as the reads go on; then the answer.
TEST_F(CopyCheckTest, FiguresWhileTheCheckTakesLongerThanHalfASecond) {
  const std::string big = std::string(8 * readSize - 100, 'Z');
  a.manifest.Game.Variants.push_back({"Demo", {{"FILE0001.EXE", digest(big)}}});
  const std::string dir = gameDir("slow", big);
  gate->hold();
  pick(dir);
  ASSERT_EQ(a.copy.is, CopyCheck::Is::checking);
  ASSERT_TRUE(gate->letThrough(0));
  screen();
  EXPECT_EQ(notePlace().first, "The build takes a few minutes.") << "figures before half a second";
  ASSERT_TRUE(gate->letThrough(2));
  std::this_thread::sleep_for(copyFiguresAfter + 50ms);
  screen();
  EXPECT_EQ(notePlace(), std::make_pair(std::string("Checking your copy of Quillon (CD): 0.5 of 2.1 MB"), dim));
  EXPECT_NE(textOp(f, "Chosen by you"), nullptr);
  ASSERT_TRUE(gate->letThrough(3));
  screen();
  EXPECT_EQ(notePlace().first, "Checking your copy of Quillon (CD): 1.3 of 2.1 MB");
  gate->release();
  ASSERT_TRUE(answered());
  screen();
  EXPECT_NE(textOp(f, "Chosen by you (Demo)"), nullptr);
  EXPECT_EQ(notePlace().first, "The build takes a few minutes.");
}

// A folder dropped while the check of the one before is held up in a read: that check stops after
// the read under way, its answer is never taken, and the newer folder's is.
TEST_F(CopyCheckTest, NewerFolderStopsTheOlderCheck) {
  const std::string slow = gameDir("older", std::string(50 * readSize, 'Z'));
  const std::string newer = gameDir("newer", german);
  gate->hold();
  pick(slow);
  ASSERT_TRUE(gate->letThrough(1));
  auto older = a.copy.progress;
  ASSERT_NE(older, nullptr);
  Input drop;
  drop.drops = {join({newer, "file0001.exe"})};
  ASSERT_TRUE(a.tick(drop));
  ASSERT_TRUE(eventually([&] {
    runLater(a);
    return a.state.Game == newer;
  }));
  EXPECT_TRUE(older->stop);
  gate->release();
  ASSERT_TRUE(answered());
  EXPECT_EQ(a.copy.folder, newer);
  EXPECT_EQ(a.copy.release, "German 1.0");
  // The older task ends after its read under way: the newer file's two reads, the older one's two.
  ASSERT_TRUE(eventually([&] { return older.use_count() == 1; })) << "the older check is still running";
  EXPECT_EQ(gate->passed(), 4);
  for (int i = 0; i < 5; i++) runLater(a);
  EXPECT_EQ(a.copy.folder, newer);
}

// A disc taken out and another put in the same drive: when the game comes back to the folder it
// is checked again, and the new copy's answer shows.
TEST_F(CopyCheckTest, GameThatComesBackIsCheckedAgain) {
  const std::string dir = gameDir("drive", english);
  pick(dir);
  ASSERT_TRUE(answered());
  EXPECT_EQ(a.copy.release, "English 1.1");
  ASSERT_FALSE(removeFile(join({dir, "file0001.exe"})));
  ASSERT_TRUE(settleGame(a));
  EXPECT_FALSE(a.gameOk);
  EXPECT_EQ(a.copy.is, CopyCheck::Is::none);
  put(join({dir, "FILE0001.EXE"}), "MZ another disc");
  ASSERT_TRUE(settleGame(a));
  ASSERT_TRUE(answered());
  EXPECT_EQ(a.copy.is, CopyCheck::Is::unknown);
  EXPECT_EQ(a.copy.differs, "FILE0001.EXE");
  // The folder checked again with the same copy in it keeps the answer and reads nothing.
  int reads = gate->passed();
  a.checkDue = std::chrono::steady_clock::now() - 1ms;
  a.tick(Input{});
  ASSERT_TRUE(answered());
  EXPECT_EQ(gate->passed(), reads);
  EXPECT_EQ(a.copy.is, CopyCheck::Is::unknown);
}

// The start-up check: the folder chosen before, found again, is checked too.
TEST_F(CopyCheckTest, FolderFoundAtStartUpIsChecked) {
  a.state.Game = gameDir("saved", german);
  a.scan();
  ASSERT_TRUE(answered());
  screen();
  EXPECT_NE(textOp(f, "The folder you chose before (German 1.0)"), nullptr);
}

// Without "variants" nothing of the game is read, and the start screen is as it always was.
TEST_F(CopyCheckTest, ManifestWithoutReleasesReadsNothing) {
  a.manifest.Game.Variants.clear();
  a.state.Game = gameDir("plain", english);
  a.scan();
  ASSERT_TRUE(answered());
  pick(gameDir("other", "MZ patched"));
  ASSERT_TRUE(answered());
  EXPECT_EQ(gate->passed(), 0);
  EXPECT_EQ(a.copy.is, CopyCheck::Is::none);
  screen();
  EXPECT_NE(textOp(f, "Chosen by you"), nullptr);
  EXPECT_EQ(notePlace(), std::make_pair(std::string("The build takes a few minutes."), dim));
}

// The texts alone: the figures only after half a second, never past the whole; the release line of
// the build log for each state.
TEST(CopyTexts, NoteFoundAndLogLine) {
  CopyCheck c;
  c.is = CopyCheck::Is::checking;
  c.began = std::chrono::steady_clock::now();
  c.progress = std::make_shared<CopyProgress>();
  c.progress->total = 640000000;
  c.progress->done = 120049999;
  bool warns = true;
  EXPECT_EQ(copyNote(c, "Quillon (CD)", c.began + copyFiguresAfter, &warns), "");
  EXPECT_FALSE(warns);
  EXPECT_EQ(copyNote(c, "Quillon (CD)", c.began + copyFiguresAfter + 1ms, &warns),
            "Checking your copy of Quillon (CD): 120.0 of 640.0 MB");
  c.progress->done = 700000000;  // a file that grew while it was read
  EXPECT_EQ(copyNote(c, "Quillon (CD)", c.began + 1s, &warns), "Checking your copy of Quillon (CD): 640.0 of 640.0 MB");
  EXPECT_EQ(copyFound(c), "");
  EXPECT_EQ(releaseText(c, true), "unknown (its files were still being checked)");

  c.is = CopyCheck::Is::known;
  c.release = "English 1.1";
  EXPECT_EQ(copyNote(c, "Quillon (CD)", c.began + 1s, &warns), "");
  EXPECT_EQ(copyFound(c), " (English 1.1)");
  EXPECT_EQ(releaseText(c, true), "English 1.1");
  EXPECT_EQ(releaseText(c, false), "");

  c.is = CopyCheck::Is::unknown;
  c.differs = "FILE0001.EXE";
  EXPECT_EQ(copyNote(c, "Quillon (CD)", c.began + 1s, &warns),
            "This copy of Quillon (CD) is not one the recomp knows: FILE0001.EXE differs from every known release. "
            "The build may fail.");
  EXPECT_TRUE(warns);
  EXPECT_EQ(copyFound(c), "");
  EXPECT_EQ(releaseText(c, true), "unknown (FILE0001.EXE differs from every known release)");
  EXPECT_EQ(releaseText(CopyCheck{}, true), "unknown (its files were not checked)");
  EXPECT_EQ(releaseText(CopyCheck{}, false), "");
}

}  // namespace
