// fetch against the local code host: the archive address, checkouts left alone, status texts,
// bodies dropped or stalled mid-transfer, and the temporary file gone on every way out.
#include <gtest/gtest.h>

#include "core/fetch.h"
#include "core/path.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "support/codehost.h"
#include "support/tmp.h"
#include "support/zipwrite.h"

using namespace std::chrono;

namespace {

// Points the system's temporary folder at a fresh one, so that leftovers of this test (and only
// of this test) can be seen.
class OwnTemp {
 public:
  OwnTemp() {
    for (const char* v : {"TMPDIR", "TMP", "TEMP"}) old_.push_back({v, getEnv(v)});
    for (const char* v : {"TMPDIR", "TMP", "TEMP"}) setEnv(v, dir_.path());
  }
  ~OwnTemp() {
    for (auto& [k, v] : old_) {
      if (v.empty()) unsetEnv(k);
      else setEnv(k, v);
    }
  }
  // Files whose names fit "recomp-*.zip".
  std::vector<std::string> leftovers() const {
    std::vector<std::string> out;
    auto l = listDir(dir_.path());
    if (l.ok())
      for (auto& e : *l)
        if (e.name.rfind("recomp-", 0) == 0 && e.name.size() > 11 && e.name.substr(e.name.size() - 4) == ".zip")
          out.push_back(e.name);
    return out;
  }

 private:
  TempDir dir_;
  std::vector<std::pair<std::string, std::string>> old_;
};

const std::string repo = "brenvik/tarnwick";

std::string tree() {
  return makeZip({zdir("tarnwick-dev/"), zfile("tarnwick-dev/README.md", "# tarnwick\n"),
                  zfile("tarnwick-dev/src/main.c", std::string(200000, 'c')),
                  zfile("tarnwick-dev/setup.sh", "#!/bin/sh\n", 0755)});
}

}  // namespace

TEST(Fetch, DownloadsAndUnpacksTheArchive) {
  CodeHost host;
  HostEnv env(host);
  OwnTemp tmp;
  host.archive(repo, "dev", tree());
  TempDir t;
  std::string dest = t / "tarnwick";
  Error e = fetch(repo, "dev", dest);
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
  Error e = fetch(repo, "dev", dest);
  ASSERT_FALSE(e) << e.message();
  EXPECT_EQ(host.hits(), 0) << "a checkout must not even be asked for";
  EXPECT_EQ(slurp(join({dest, "README.md"})), "my own edits");

  // A ".git" file (a worktree's pointer, or anything else) is not a checkout folder.
  std::string other = t / "other";
  put(join({other, ".git"}), "gitdir: elsewhere\n");
  e = fetch(repo, "dev", other);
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
  Error e = fetch(repo, "dev", t / "out");
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "downloading brenvik/tarnwick: 404 Not Found");
  EXPECT_TRUE(tmp.leftovers().empty());
  EXPECT_FALSE(isDir(t / "out"));

  host.archive(repo, "dev", tree());
  host.fault(CodeHost::archivePath(repo, "dev"), Fault::status(500));
  e = fetch(repo, "dev", t / "out");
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
  Error e = fetch(repo, "dev", t / "out");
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
  Error e = fetch(repo, "dev", t / "out");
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
  Error e = fetch(repo, "dev", t / "out");
  ASSERT_TRUE(e);
  EXPECT_NE(e.message().find("cut short"), std::string::npos) << e.message();
  EXPECT_TRUE(tmp.leftovers().empty());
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
  Error e = fetch(repo, "dev", t / "out");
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
  Error e = fetch(repo, "dev", t / "out");
  auto took = steady_clock::now() - t0;
  ASSERT_TRUE(e);
  EXPECT_NE(e.message().find("the server sent nothing for 60 seconds"), std::string::npos) << e.message();
  EXPECT_EQ(e.message().rfind("downloading brenvik/tarnwick: ", 0), 0u) << e.message();
  EXPECT_GE(took, seconds(59));
  EXPECT_LT(took, seconds(90));
  EXPECT_TRUE(tmp.leftovers().empty());
  host.stop();
}
