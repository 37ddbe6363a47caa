// fetch and the downloads folder against the local code host: a commit's archive kept and
// reused with no request, a branch's removed once unpacked, a download cut short resumed for the
// rest (the bytes served against the archive's size), every answer to a resumed request, damaged
// archives fetched again, and the folder tidied of parts that can no longer serve.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base/path.h"
#include "core/downloads.h"
#include "core/fetch.h"
#include "platform/fs.h"
#include "platform/http.h"
#include "support/codehost.h"
#include "support/tmp.h"
#include "support/zipwrite.h"

namespace {

const std::string repo = "brenvik/quillon-recomp";
const std::string commitA = "3f9c1e0b7a5d2c4e6f8091a2b3c4d5e6f7a8b9c0";
const std::string commitB = "0123456789abcdef0123456789abcdef01234567";

// Bytes that deflate cannot shrink, so that the archive is as large as its data.
std::string noise(size_t n, uint32_t seed) {
  std::string s;
  s.reserve(n);
  for (uint32_t x = seed; s.size() < n; x = x * 1103515245u + 12345u) s += char(x >> 24);
  return s;
}

// An archive of about 200 KB: small enough to be quick, large enough to cut.
std::string archive(uint32_t seed) {
  return makeZip({zdir("top/"), zfile("top/README.md", "# quillon " + std::to_string(seed) + "\n"),
                  zfile("top/data.bin", noise(200000, seed), 0644, false)});
}

// Every figure the fetch reported, in order.
struct Seen : FetchProgress {
  std::vector<std::pair<int64_t, int64_t>> bytes;
  void seen(int64_t got, int64_t length) override { bytes.emplace_back(got, length); }
  void unpacked(int64_t, int64_t) override {}
};

class Downloads : public testing::Test {
 protected:
  Downloads() : env_(host) {}

  // One fetch of repo at ref into the folder "out", with a fresh report.
  Error get(const std::string& ref, const std::string& from = repo) {
    FetchOptions o;
    o.downloads = downloads;
    o.report = &report;
    o.fault = &fault;
    o.progress = &seen;
    seen = Seen();
    return fetch(from, ref, out, o);
  }

  // The files in the downloads folder.
  std::vector<std::string> held() {
    std::vector<std::string> names;
    if (auto l = listDir(downloads); l.ok())
      for (const DirEntry& e : *l) names.push_back(e.name);
    return names;
  }

  std::string stem(const std::string& ref, const std::string& from = repo) { return downloadStem(from, ref); }

  TempDir t;
  CodeHost host;
  OwnTemp temp;  // nothing may land in the system's temporary folder
  std::string downloads = t / "root/downloads", out = t / "root/out";
  FetchReport report;
  FetchFault fault;
  Seen seen;

 private:
  HostEnv env_;
};

}  // namespace

// A commit's archive is kept once it unpacked whole; the next fetch of the same commit unpacks it
// with no request at all. A newer commit's archive, once whole, replaces the older one of the
// repository; another repository's stays.
TEST_F(Downloads, CommitArchiveKeptAndReusedWithNoRequest) {
  const std::string a = CodeHost::archivePath(repo, commitA);
  host.archive(repo, commitA, archive(1));
  host.archive("brenvik/other", commitA, archive(2));
  ASSERT_FALSE(get(commitA, "brenvik/other"));
  ASSERT_FALSE(get(commitA));
  EXPECT_EQ(report.how, FetchReport::How::Downloaded);
  EXPECT_EQ(held(), (std::vector<std::string>{stem(commitA, "brenvik/other") + ".zip", stem(commitA) + ".zip"}));
  EXPECT_EQ(host.hits(a), 1);

  removeAll(out);
  ASSERT_FALSE(get(commitA));
  EXPECT_EQ(host.hits(a), 1) << "the kept archive was asked for again";
  EXPECT_EQ(report.how, FetchReport::How::Reused);
  EXPECT_EQ(report.size, int64_t(archive(1).size()));
  EXPECT_EQ(slurp(join({out, "README.md"})), "# quillon 1\n");
  EXPECT_EQ(slurp(join({out, "data.bin"})).size(), 200000u);

  host.archive(repo, commitB, archive(3));
  ASSERT_FALSE(get(commitB));
  EXPECT_EQ(slurp(join({out, "README.md"})), "# quillon 3\n");
  EXPECT_EQ(held(), (std::vector<std::string>{stem(commitA, "brenvik/other") + ".zip", stem(commitB) + ".zip"}));
  EXPECT_TRUE(temp.leftovers().empty());
}

// A branch may have moved: its archive is downloaded every time, and nothing of it stays.
TEST_F(Downloads, BranchArchiveDownloadedEachTimeAndRemoved) {
  const std::string p = CodeHost::archivePath(repo, "main");
  host.archive(repo, "main", archive(1));
  for (int n = 1; n <= 2; n++) {
    ASSERT_FALSE(get("main"));
    EXPECT_EQ(host.hits(p), n);
    EXPECT_EQ(report.how, FetchReport::How::Downloaded);
    EXPECT_TRUE(held().empty()) << held()[0];
  }
}

// A download cut at half leaves its part and validator in the downloads folder (nothing in the
// system's temporary folder); the next fetch asks for the rest with Range and If-Range, appends
// it, and the code host serves the archive about once in all. The figures go on from what was
// there, of the archive's whole size.
TEST_F(Downloads, CutAtHalfResumedForTheRest) {
  const std::string zip = archive(1), p = CodeHost::archivePath(repo, commitA);
  const int64_t size = int64_t(zip.size()), half = size / 2;
  host.archive(repo, commitA, zip);
  Fault cut = Fault::cut(half);
  cut.times = 1;
  host.fault(p, cut);
  Error e = get(commitA);
  ASSERT_TRUE(e);
  EXPECT_NE(e.message().find("the connection closed after"), std::string::npos) << e.message();
  EXPECT_EQ(held(), (std::vector<std::string>{stem(commitA) + ".part", stem(commitA) + ".part.validator"}));
  EXPECT_EQ(slurp(join({downloads, stem(commitA) + ".part"})).size(), size_t(half));
  EXPECT_TRUE(temp.leftovers().empty());
  EXPECT_FALSE(isDir(out)) << "half an archive was unpacked";

  ASSERT_FALSE(get(commitA));
  EXPECT_EQ(report.how, FetchReport::How::Resumed);
  EXPECT_EQ(report.held, half);
  EXPECT_EQ(report.got, size - half);
  CodeHost::Request second = host.lastRequest(p);
  EXPECT_EQ(second.headers["range"], "bytes=" + std::to_string(half) + "-");
  EXPECT_EQ(second.headers["if-range"].front(), '"') << "the ETag is the validator";
  // About the archive once: the half that came, and the rest.
  EXPECT_EQ(host.sent(p), uint64_t(size));
  ASSERT_FALSE(seen.bytes.empty());
  EXPECT_EQ(seen.bytes.front(), std::make_pair(half, size)) << "the figures began from zero";
  EXPECT_EQ(seen.bytes.back(), std::make_pair(size, size));
  EXPECT_EQ(slurp(join({out, "data.bin"})), noise(200000, 1));
  EXPECT_EQ(held(), std::vector<std::string>{stem(commitA) + ".zip"});
}

// Every answer to a resumed request, for a part of half the archive (or as the case writes it):
// what the fetch did, the requests and body bytes the code host served for it, and what the
// folder holds afterwards.
TEST_F(Downloads, ResumedRequestAnswers) {
  const std::string zipA = archive(1), zipB = archive(2), p = CodeHost::archivePath(repo, commitA);
  const int64_t size = int64_t(zipA.size()), half = size / 2;
  ASSERT_EQ(zipB.size(), zipA.size());
  const int64_t refusal = int64_t(reasonPhrase(416).size() + 1);  // the 416's own short body
  const std::string wrongPart = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/" + std::to_string(size) +
                                "\r\nContent-Length: 10\r\nConnection: close\r\n\r\n" + zipA.substr(0, 10);
  const std::string part = join({downloads, stem(commitA) + ".part"}), validator = part + ".validator";
  struct Case {
    const char* name;
    std::function<void()> arrange;  // after the cut download, before the fetch that resumes
    FetchReport::How how;
    int hits;      // requests for the archive
    int64_t sent;  // body bytes served for them
    const char* note;  // a part of the note the fetch made; "" for none
  };
  const Case cases[] = {
      {"the archive changed: the whole again", [&] { host.archive(repo, commitA, zipB); }, FetchReport::How::Downloaded,
       1, size, "the code host sent the whole archive again"},
      {"a host that serves no ranges",
       [&] {
         Fault f;
         f.noRanges = true;
         host.fault(p, f);
       },
       FetchReport::How::Downloaded, 1, size, "the code host sent the whole archive again"},
      {"the part already whole: 416, done", [&] { put(part, zipA); }, FetchReport::How::Resumed, 1, refusal, ""},
      {"a part longer than the archive: 416, starts over", [&] { put(part, zipA + "more"); },
       FetchReport::How::Downloaded, 2, refusal + size, "refused the rest"},
      {"a Content-Range that does not continue the part",
       [&] {
         Fault f = Fault::answer(wrongPart);
         f.times = 1;
         host.fault(p, f);
       },
       FetchReport::How::Downloaded, 2, int64_t(wrongPart.size()) + size, "does not continue"},
      {"a validator file that cannot be read: starts over", [&] { put(validator, "ETag: \"x\"\r\nJunk\n"); },
       FetchReport::How::Downloaded, 1, size, ""},
      {"the host lied (the same validator, other bytes): damaged, downloaded whole",
       [&] {
         std::string v = slurp(validator);
         host.archive(repo, commitA, zipB);
         host.validators(p, v.substr(6, v.find('\n') - 6), "");
       },
       FetchReport::How::Downloaded, 2, size - half + size, "the resumed download is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    removeAll(t / "root");
    host.clearFault(p);
    host.archive(repo, commitA, zipA);
    Fault cut = Fault::cut(half);
    cut.times = 1;
    host.fault(p, cut);
    ASSERT_TRUE(get(commitA));
    ASSERT_TRUE(fileExists(part));
    c.arrange();
    uint64_t before = host.sent(p);
    int hits = host.hits(p);
    Error e = get(commitA);
    ASSERT_FALSE(e) << e.message();
    EXPECT_EQ(report.how, c.how);
    std::string notes;
    for (const std::string& n : report.notes) notes += n + "\n";
    if (*c.note) {
      EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
    } else {
      EXPECT_EQ(notes, "");
    }
    EXPECT_EQ(host.hits(p) - hits, c.hits);
    EXPECT_EQ(int64_t(host.sent(p) - before), c.sent);
    EXPECT_EQ(held(), std::vector<std::string>{stem(commitA) + ".zip"});
    EXPECT_TRUE(fileExists(join({out, "data.bin"})));
  }
}

// A server that gives Last-Modified and no ETag: the date is the validator that If-Range carries.
TEST_F(Downloads, LastModifiedIsTheValidatorWithoutAnETag) {
  const std::string zip = archive(1), p = CodeHost::archivePath(repo, "main");
  host.archive(repo, "main", zip);
  host.validators(p, "", "Sun, 06 Nov 1994 08:49:37 GMT");
  Fault cut = Fault::cut(1000);
  cut.times = 1;
  host.fault(p, cut);
  ASSERT_TRUE(get("main"));
  EXPECT_EQ(slurp(join({downloads, stem("main") + ".part.validator"})),
            "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\nLength: " + std::to_string(zip.size()) + "\n");
  ASSERT_FALSE(get("main"));
  EXPECT_EQ(report.how, FetchReport::How::Resumed);
  EXPECT_EQ(host.lastRequest(p).headers["if-range"], "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(host.sent(p), uint64_t(zip.size()));
  EXPECT_TRUE(held().empty()) << "a branch's archive stayed";
}

// A kept archive found damaged (a byte changed on the disk, or cut short) is removed, with a
// note saying why, and downloaded again; the archive kept afterwards is whole.
TEST_F(Downloads, DamagedKeptArchiveIsFetchedAgain) {
  const std::string zip = archive(1), p = CodeHost::archivePath(repo, commitA);
  host.archive(repo, commitA, zip);
  const std::string kept = join({downloads, stem(commitA) + ".zip"});
  const struct {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"a byte changed", zip.substr(0, 1000) + char(zip[1000] ^ 1) + zip.substr(1001), "checksum"},
      {"cut short", zip.substr(0, zip.size() / 2), "cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put(kept, c.bytes);
    int hits = host.hits(p);
    ASSERT_FALSE(get(commitA));
    EXPECT_EQ(host.hits(p), hits + 1);
    EXPECT_EQ(report.how, FetchReport::How::Downloaded);
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_EQ(report.notes[0].rfind("the archive kept in downloads is damaged (", 0), 0u) << report.notes[0];
    EXPECT_NE(report.notes[0].find(c.says), std::string::npos) << report.notes[0];
    EXPECT_TRUE(slurp(kept) == zip);
  }
}

// At the start of a fetch the folder loses what can no longer serve: a part of the repository at
// another reference, a part untouched for more than 7 days, a validator without its part, a kept
// archive of a branch. Another repository's recent part, and files not of the folder's own form,
// stay.
TEST_F(Downloads, TidiedOfWhatCanNoLongerServe) {
  host.archive(repo, commitA, archive(1));
  const std::string otherRef = join({downloads, stem("dev") + ".part"});
  const std::string otherRepo = join({downloads, stem("dev", "brenvik/tarnwick") + ".part"});
  const std::string old = join({downloads, stem("old", "brenvik/tarnwick") + ".part"});
  const std::string alone = join({downloads, stem("gone") + ".part.validator"});
  const std::string branchKept = join({downloads, stem("main", "brenvik/tarnwick") + ".zip"});
  const std::string foreign = join({downloads, "notes.txt"});
  for (const std::string& p : {otherRef, otherRepo, old}) {
    put(p, "part");
    put(p + ".validator", "ETag: \"1\"\n");
  }
  put(alone, "ETag: \"1\"\n");
  put(branchKept, "zip");
  put(foreign, "mine");
  std::filesystem::path o = std::filesystem::u8path(old);
  std::filesystem::last_write_time(o, std::filesystem::last_write_time(o) - std::chrono::hours(24 * 8));
  ASSERT_FALSE(get(commitA));
  EXPECT_EQ(held(), (std::vector<std::string>{stem(commitA) + ".zip", stem("dev", "brenvik/tarnwick") + ".part",
                                              stem("dev", "brenvik/tarnwick") + ".part.validator", "notes.txt"}));
}

// Names in the folder come from the repository and the reference, which are outside input: no
// text of theirs leads out of the folder or onto another source's files.
TEST_F(Downloads, HostileNamesStayInTheFolder) {
  const struct {
    std::string repo, ref;
  } cases[] = {
      {"../../escape", "../../../x"},
      {"a/b", "..\\..\\x"},
      {"A/B", "main"},  // the code host does not tell owner/name apart by case
      {"o/r", std::string(300, 'x')},
      {"o/r", "CON"},
      {"o/r", "a:b*c?d\"e<f>g|h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.repo + " at " + c.ref);
    std::string p = CodeHost::archivePath(c.repo, c.ref);
    host.serve(p, archive(1), "application/zip");
    host.fault(p, Fault::cut(100));
    (void)get(c.ref, c.repo);
    for (const std::string& n : held()) {
      EXPECT_EQ(n.find_first_of("/\\:*?\"<>|"), std::string::npos) << n;
      EXPECT_LE(n.size(), 250u) << n;
      EXPECT_TRUE(parseDownloadName(n).has_value()) << n;
    }
    removeAll(downloads);
  }
  EXPECT_EQ(downloadStem("A/B", "main"), downloadStem("a/b", "main"));
  EXPECT_NE(downloadStem("o/r", "Main"), downloadStem("o/r", "main")) << "branches differ by case";
  EXPECT_EQ(downloadStem("o/r", commitA), downloadStem("o/r", "3F9C1E0B7A5D2C4E6F8091A2B3C4D5E6F7A8B9C0"));
  // Nothing outside the folder was made.
  std::vector<std::string> top;
  if (auto l = listDir(t.path()); l.ok())
    for (const DirEntry& e : *l) top.push_back(e.name);
  EXPECT_EQ(top, std::vector<std::string>{"root"});
}
