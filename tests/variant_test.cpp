// Which known release a folder holds, on real files: the look-up without regard to case (a CD
// copied on Linux may be all lower case), a missing file, several files and several releases, the
// file named as found on disk, each file read once, the figures, and a stop in the middle of a
// file.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "base/os.h"
#include "base/path.h"
#include "core/manifest.h"
#include "core/variant.h"
#include "platform/fs.h"
#include "platform/sha256.h"
#include "support/proc.h"
#include "support/readgate.h"
#include "support/tmp.h"

using namespace std::chrono_literals;

namespace {

std::string digest(const std::string& bytes) {
  auto d = sha256Of(bytes);
  return d.ok() ? hexDigest(*d) : "";
}

// The path with this system's separators, as the answers name files.
std::string native(const std::string& rel) { return join({rel}); }

const std::string english = "English 1.1 executable", german = "German 1.0 executable", data11 = "1.1 data",
                  data10 = "1.0 data";

// The reads of each file under a folder, as the file layer's read watch sees them
// (watchFileReads) while it lives.
class Reads {
 public:
  explicit Reads(const std::string& under) {
    watchFileReads([s = state_, under](const std::string& p, size_t) {
      if (p.compare(0, under.size(), under) != 0) return;  // another test's task
      std::lock_guard<std::mutex> lock(s->mu);
      s->calls[p]++;
    });
  }
  ~Reads() { watchFileReads(nullptr); }
  std::map<std::string, int> all() {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->calls;
  }

 private:
  struct State {
    std::mutex mu;
    std::map<std::string, int> calls;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // relative path (slashes) and content
  std::vector<Variant> variants;
  CopyAnswer::Is is;
  std::string said;  // known: the release; unknown: the file named (slashes)
  bool posixOnly = false;  // needs names that differ only in case side by side
};

}  // namespace

TEST(Variants, FoundTheWayTheyAre) {
  const Variant en{"English 1.1", {{"FILE0001.EXE", digest(english)}}};
  const Variant de{"German 1.0", {{"FILE0001.EXE", digest(german)}}};
  const Variant en2{"English 1.1", {{"FILE0001.EXE", digest(english)}, {"DATA/INTRO.PAK", digest(data11)}}};
  const Variant de2{"German 1.0", {{"FILE0001.EXE", digest(german)}, {"DATA/INTRO.PAK", digest(data10)}}};
  const Case cases[] = {
      {"the release as written", {{"FILE0001.EXE", english}}, {en, de}, CopyAnswer::Is::known, "English 1.1"},
      {"the second release", {{"FILE0001.EXE", german}}, {en, de}, CopyAnswer::Is::known, "German 1.0"},
      {"all lower case", {{"file0001.exe", german}}, {en, de}, CopyAnswer::Is::known, "German 1.0"},
      {"mixed case, in a sub-folder", {{"file0001.Exe", english}, {"Data/intro.PAK", data11}}, {en2, de2},
       CopyAnswer::Is::known, "English 1.1"},
      {"the first of two releases that both match", {{"FILE0001.EXE", english}},
       {en, Variant{"English 1.1 (Steam)", {{"file0001.exe", digest(english)}}}}, CopyAnswer::Is::known, "English 1.1"},
      {"another copy, named as it is on disk", {{"file0001.exe", "a patched executable"}}, {en, de},
       CopyAnswer::Is::unknown, "file0001.exe"},
      {"a missing file, named as the manifest writes it", {{"OTHER.EXE", english}}, {en, de},
       CopyAnswer::Is::unknown, "FILE0001.EXE"},
      {"a folder in the file's place", {{"FILE0001.EXE/inside", english}}, {en}, CopyAnswer::Is::unknown,
       "FILE0001.EXE"},
      {"one of two files differs", {{"FILE0001.EXE", english}, {"data/intro.pak", "damaged"}}, {en2, de2},
       CopyAnswer::Is::unknown, "data/intro.pak"},
      {"a missing second file", {{"FILE0001.EXE", german}}, {en2, de2}, CopyAnswer::Is::unknown, "DATA/INTRO.PAK"},
      {"each file of another release: the closest release's differing one",
       {{"FILE0001.EXE", german}, {"DATA/INTRO.PAK", data11}}, {en2, de2}, CopyAnswer::Is::unknown, "FILE0001.EXE"},
      {"the name written so is taken before another case of it",
       {{"FILE0001.EXE", english}, {"file0001.exe", "something else"}}, {en}, CopyAnswer::Is::known, "English 1.1",
       true},
      {"the other case, when the name written so is missing",
       {{"file0001.exe", "something else"}, {"fILE0001.exe", english}}, {en}, CopyAnswer::Is::known, "English 1.1",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.posixOnly && onWindows) continue;  // Windows keeps one name per file whatever its case
    TempDir tmp;
    const std::string dir = tmp / "Quillon CD";
    ASSERT_FALSE(makeDirs(dir));
    uint64_t bytes = 0;
    for (const auto& [rel, content] : c.files) {
      put(join({dir, rel}), content);
      bytes += content.size();
    }
    CopyProgress p;
    CopyAnswer a = identifyCopy(c.variants, dir, p);
    EXPECT_EQ(a.is, c.is);
    if (c.is == CopyAnswer::Is::known) {
      EXPECT_EQ(a.release, c.said);
    } else {
      EXPECT_EQ(a.differs, native(c.said));
    }
    EXPECT_EQ(p.done, p.total);
    EXPECT_LE(p.total, bytes);
  }
}

// Every file that the releases name is read once, to its end, however many releases name it and
// in whatever case; the figures count its bytes once.
TEST(Variants, EachFileReadOnce) {
  TempDir tmp;
  const std::string dir = tmp / "Quillon CD";
  const std::string big(3 * readSize + 17, 'q');
  put(join({dir, "file0001.exe"}), english);
  put(join({dir, "data", "intro.pak"}), big);
  put(join({dir, "unnamed.dat"}), "not named by any release");
  std::vector<Variant> vs = {
      {"English 1.1", {{"FILE0001.EXE", digest(english)}, {"DATA/INTRO.PAK", digest(data11)}}},
      {"German 1.0", {{"file0001.exe", digest(german)}, {"data/intro.pak", digest(data10)}}},
      {"English 1.0", {{"File0001.exe", digest(english)}, {"Data/Intro.pak", digest(big)}}},
  };
  Reads reads(dir);
  CopyProgress p;
  CopyAnswer a = identifyCopy(vs, dir, p);
  EXPECT_EQ(a.is, CopyAnswer::Is::known);
  EXPECT_EQ(a.release, "English 1.0");
  EXPECT_EQ(p.total, english.size() + big.size());
  EXPECT_EQ(p.done, p.total);
  // Whole reads of readSize and the one that finds the end.
  EXPECT_EQ(reads.all(), (std::map<std::string, int>{{join({dir, "file0001.exe"}), 2},
                                                      {join({dir, "data", "intro.pak"}), 5}}));
}

// A stop while a file is read (a newer folder was given): the check ends after the read under
// way, reading nothing more, and answers stopped.
TEST(Variants, StopInTheMiddleOfAFile) {
  TempDir tmp;
  const std::string dir = tmp / "Quillon CD";
  const std::string file = join({dir, "FILE0001.EXE"});
  put(file, std::string(40 * readSize, 'x'));
  put(join({dir, "SECOND.PAK"}), "second");
  std::vector<Variant> vs = {{"English 1.1", {{"FILE0001.EXE", digest(english)}, {"SECOND.PAK", digest("second")}}}};

  ReadGate gate(dir);
  gate.hold();
  CopyProgress p;
  CopyAnswer a;
  std::thread check([&] { a = identifyCopy(vs, dir, p); });
  ASSERT_TRUE(gate.holdAt(2)) << "the check did not come to its third read";  // the third read waits
  p.stop = true;
  gate.release();
  check.join();
  EXPECT_EQ(a.is, CopyAnswer::Is::stopped);
  EXPECT_EQ(gate.passed(), 3) << "reads after the stop";
  EXPECT_EQ(p.done, 3 * readSize);
  EXPECT_EQ(p.total, 40 * readSize + 6);
}

// The look-up alone: each element of the path in the case it has on disk, never a folder for the
// file itself, and nothing outside a folder that cannot be listed.
TEST(Variants, FindNoCase) {
  TempDir tmp;
  const std::string dir = tmp / "cd";
  put(join({dir, "Data", "Movies", "intro.AVI"}));
  ASSERT_FALSE(makeDirs(join({dir, "setup.exe"})));
  EXPECT_EQ(findNoCase(dir, "DATA/MOVIES/INTRO.AVI"), native("Data/Movies/intro.AVI"));
  EXPECT_EQ(findNoCase(dir, "data/movies/intro.avi"), native("Data/Movies/intro.AVI"));
  EXPECT_EQ(findNoCase(dir, "DATA/INTRO.AVI"), "");
  EXPECT_EQ(findNoCase(dir, "SETUP.EXE"), "");
  EXPECT_EQ(findNoCase(dir, "DATA/MOVIES"), "");
  EXPECT_EQ(findNoCase(tmp / "missing", "DATA/MOVIES/INTRO.AVI"), "");
}
