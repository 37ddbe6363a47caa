// fetch against the local code host: the archive address, checkouts left alone, status texts,
// bodies dropped or stalled mid-transfer, and the temporary file gone on every way out.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "base/path.h"
#include "core/fetch.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "support/codehost.h"
#include "support/proc.h"
#include "support/tmp.h"
#include "support/zipwrite.h"

using namespace std::chrono;

namespace {

const std::string repo = "brenvik/tarnwick";

std::string tree() {
  return makeZip({zdir("tarnwick-dev/"), zfile("tarnwick-dev/README.md", "# tarnwick\n"),
                  zfile("tarnwick-dev/src/main.c", std::string(200000, 'c')),
                  zfile("tarnwick-dev/setup.sh", "#!/bin/sh\n", 0755)});
}

// The options of a fetch whose downloads folder is in t.
FetchOptions in(const TempDir& t, const std::atomic<bool>* stop = nullptr) {
  FetchOptions o;
  o.downloads = t / "downloads";
  o.stop = stop;
  return o;
}

}  // namespace

TEST(Fetch, DownloadsAndUnpacksTheArchive) {
  CodeHost host;
  HostEnv env(host);
  OwnTemp tmp;
  host.archive(repo, "dev", tree());
  TempDir t;
  std::string dest = t / "tarnwick";
  Error e = fetch(repo, "dev", dest, in(t));
  ASSERT_FALSE(e) << e.message();
  EXPECT_EQ(host.hits(CodeHost::archivePath(repo, "dev")), 1) << "the archive address is web/owner/name/archive/ref.zip";
  EXPECT_EQ(slurp(join({dest, "README.md"})), "# tarnwick\n");
  EXPECT_EQ(slurp(join({dest, "src", "main.c"})).size(), 200000u);
  EXPECT_TRUE(tmp.leftovers().empty());
}

TEST(Fetch, CheckoutIsLeftAloneButAGitFileIsNot) {
  CodeHost host;
  HostEnv env(host);
  host.archive(repo, "dev", tree());
  TempDir t;
  std::string dest = t / "tarnwick";
  put(join({dest, ".git", "HEAD"}), "ref: refs/heads/main\n");
  put(join({dest, "README.md"}), "my own edits");
  Error e = fetch(repo, "dev", dest, in(t));
  ASSERT_FALSE(e) << e.message();
  EXPECT_EQ(host.hits(), 0) << "a checkout must not even be asked for";
  EXPECT_EQ(slurp(join({dest, "README.md"})), "my own edits");

  // A ".git" file (a worktree's pointer, or anything else) is not a checkout folder.
  std::string other = t / "other";
  put(join({other, ".git"}), "gitdir: elsewhere\n");
  e = fetch(repo, "dev", other, in(t));
  ASSERT_FALSE(e) << e.message();
  EXPECT_EQ(host.hits(), 1);
  EXPECT_EQ(slurp(join({other, "README.md"})), "# tarnwick\n");
}

TEST(Fetch, StatusOtherThan200) {
  CodeHost host;
  HostEnv env(host);
  OwnTemp tmp;
  TempDir t;
  // Nothing served at that address: the host answers 404.
  Error e = fetch(repo, "dev", t / "out", in(t));
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "downloading brenvik/tarnwick: 404 Not Found");
  EXPECT_TRUE(tmp.leftovers().empty());
  EXPECT_FALSE(isDir(t / "out"));

  host.archive(repo, "dev", tree());
  host.fault(CodeHost::archivePath(repo, "dev"), Fault::status(500));
  e = fetch(repo, "dev", t / "out", in(t));
  EXPECT_EQ(e.message(), "downloading brenvik/tarnwick: 500 Internal Server Error");
}

TEST(Fetch, FollowsRedirectsLikeTheCodeHost) {
  // The web address answers with a redirect to another host name for the same content.
  CodeHost host;
  HostEnv env(host);
  host.serve("/codeload/tarnwick/dev", tree(), "application/zip");
  host.fault(CodeHost::archivePath(repo, "dev"), Fault::redirect("http://localhost:" + std::to_string(host.port()) +
                                                                 "/codeload/tarnwick/dev"));
  TempDir t;
  Error e = fetch(repo, "dev", t / "out", in(t));
  ASSERT_FALSE(e) << e.message();
  EXPECT_EQ(slurp(join({t / "out", "README.md"})), "# tarnwick\n");
}

TEST(Fetch, BodyDroppedMidTransfer) {
  CodeHost host;
  HostEnv env(host);
  OwnTemp tmp;
  host.archive(repo, "dev", tree());
  host.fault(CodeHost::archivePath(repo, "dev"), Fault::dropMid());
  TempDir t;
  Error e = fetch(repo, "dev", t / "out", in(t));
  ASSERT_TRUE(e) << "a half archive was taken as whole";
  EXPECT_EQ(e.message().rfind("downloading brenvik/tarnwick: GET ", 0), 0u) << e.message();
  EXPECT_NE(e.message().find("the connection closed after"), std::string::npos) << e.message();
  ASSERT_NE(e.cause(), nullptr) << "the copy error is wrapped";
  EXPECT_TRUE(tmp.leftovers().empty());
  EXPECT_FALSE(isDir(t / "out")) << "nothing is unpacked from a broken download";
}

TEST(Fetch, BodyWithoutLengthCutShortIsCaughtByTheZipReader) {
  // Without a Content-Length the end of the connection is the end of the body: only the archive
  // itself can tell that it is incomplete.
  CodeHost host;
  HostEnv env(host);
  OwnTemp tmp;
  host.archive(repo, "dev", tree());
  Fault f = Fault::dropMid();
  f.noLength = true;
  host.fault(CodeHost::archivePath(repo, "dev"), f);
  TempDir t;
  Error e = fetch(repo, "dev", t / "out", in(t));
  ASSERT_TRUE(e);
  EXPECT_NE(e.message().find("cut short"), std::string::npos) << e.message();
  EXPECT_TRUE(tmp.leftovers().empty());
}

// A chunked archive cut short: the connection closes inside a chunk, or after whole chunks with
// no last chunk. libcurl and WinHTTP fail the body itself; where a WinHTTP takes such a body as
// complete (Wine's does), the zip reader still finds the archive cut short: nothing is unpacked.
TEST(Fetch, ChunkedArchiveCutShortIsNeverUnpacked) {
  const std::string zip = tree();
  const std::string half = zip.substr(0, zip.size() / 2);
  auto hex = [](size_t n) { return strf("%zx", n); };
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"closed inside a chunk", hex(zip.size()) + "\r\n" + half},
      {"no last chunk", hex(half.size()) + "\r\n" + half + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CodeHost host;
    HostEnv env(host);
    OwnTemp tmp;
    host.archive(repo, "dev", zip);
    host.fault(CodeHost::archivePath(repo, "dev"),
               Fault::answer("HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n" + c.body));
    TempDir t;
    Error e = fetch(repo, "dev", t / "out", in(t));
    ASSERT_TRUE(e) << "half an archive was taken as whole";
    // The transfer's own error, or the zip reader's.
    EXPECT_TRUE(e.message().rfind("downloading brenvik/tarnwick: GET ", 0) == 0 ||
                e.message().find("the zip archive is cut short") != std::string::npos)
        << e.message();
    EXPECT_FALSE(isDir(t / "out")) << "something was unpacked from a broken download";
    EXPECT_TRUE(tmp.leftovers().empty());
  }
}

TEST(Fetch, NoServerAtAll) {
  int port;
  {
    CodeHost gone;
    port = gone.port();
  }
  std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
  HostEnv env(base, base + "repos/");
  OwnTemp tmp;
  TempDir t;
  Error e = fetch(repo, "dev", t / "out", in(t));
  ASSERT_TRUE(e);
  // The HTTP client's own error, unchanged: it names the request.
  EXPECT_EQ(e.message().rfind("GET " + base + "brenvik/tarnwick/archive/dev.zip: ", 0), 0u) << e.message();
  EXPECT_TRUE(tmp.leftovers().empty());
}

TEST(Fetch, StallOfAMinuteFails) {
  // The real limit: a transfer that receives nothing for 60 seconds ends with an error that says
  // so, instead of waiting for the connection to die (which may be never).
  CodeHost host;
  HostEnv env(host);
  OwnTemp tmp;
  host.archive(repo, "dev", tree());
  host.fault(CodeHost::archivePath(repo, "dev"), Fault::stallMid(seconds(600)));
  TempDir t;
  auto t0 = steady_clock::now();
  Error e = fetch(repo, "dev", t / "out", in(t));
  auto took = steady_clock::now() - t0;
  ASSERT_TRUE(e);
  EXPECT_NE(e.message().find("the server sent nothing for 60 seconds"), std::string::npos) << e.message();
  EXPECT_EQ(e.message().rfind("downloading brenvik/tarnwick: ", 0), 0u) << e.message();
  EXPECT_GE(took, seconds(59));
  EXPECT_LT(took, seconds(90));
  EXPECT_TRUE(tmp.leftovers().empty());
  host.stop();
}

// A stop ends the download within a second, however the data comes, and the unpacking between
// two blocks of one entry; the temporary archive goes either way.
TEST(Fetch, StopEndsTheDownloadAndTheUnpacking) {
  CodeHost host;
  HostEnv env(host);
  OwnTemp tmp;
  TempDir t;
  std::atomic<bool> stop{false};
  auto stopWhen = [&](std::function<bool()> ready) {
    return std::thread([&stop, ready] {
      eventually(ready, 20);
      stop = true;
    });
  };

  // A download that trickles in: every byte would keep the stall guard quiet.
  host.archive(repo, "dev", tree());
  host.fault(CodeHost::archivePath(repo, "dev"), Fault::slow(20));
  std::string dest = t / "trickled";
  auto t0 = steady_clock::now();
  std::thread stopper = stopWhen([&] { return steady_clock::now() - t0 > milliseconds(400); });
  Error e = fetch(repo, "dev", dest, in(t, &stop));
  auto took = steady_clock::now() - t0;
  stopper.join();
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "downloading brenvik/tarnwick: GET " + host.url() + "brenvik/tarnwick/archive/dev.zip: stopped");
  EXPECT_LT(took, milliseconds(1400));
  EXPECT_TRUE(tmp.leftovers().empty());
  EXPECT_FALSE(isDir(dest));

  // An unpacking in the middle of a large entry.
  stop = false;
  host.clearFault(CodeHost::archivePath(repo, "dev"));
  ZipOptions fast;
  fast.level = 1;
  host.archive(repo, "dev",
               makeZip({zfile("top/big.bin", std::string(size_t(256) << 20, '\0')), zfile("top/after.txt", "after")},
                       fast));
  dest = t / "unpacked";
  std::string big = join({dest, "big.bin"});
  steady_clock::time_point seen;
  stopper = stopWhen([&] {
    seen = steady_clock::now();
    return fileExists(big);
  });
  e = fetch(repo, "dev", dest, in(t, &stop));
  auto end = steady_clock::now();
  stopper.join();
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "unpacking stopped");
  EXPECT_LT(end - seen, seconds(1));
  EXPECT_FALSE(fileExists(join({dest, "after.txt"})));
  auto file = File::open(big, File::Read);
  ASSERT_TRUE(file.ok());
  auto size = file->size();
  ASSERT_TRUE(size.ok());
  EXPECT_LT(*size, uint64_t(256) << 20) << "the whole entry was unpacked";
  EXPECT_TRUE(tmp.leftovers().empty());
}
