// The update check against the local code host: the request, what is announced, the failures that
// announce nothing, the 5-second limit, and the task's stores into App.
#include <gtest/gtest.h>

#include "app/app.h"
#include "config.h"
#include "core/update.h"
#include "platform/http.h"
#include "support/codehost.h"
#include "support/screen.h"
#include "support/tmp.h"

using namespace std::chrono;

namespace {

const std::string repo = "brenvik/quillon-recomp";

std::string release(const std::string& tag, bool draft = false, std::string page = "") {
  if (page.empty()) page = "https://github.com/brenvik/quillon-recomp/releases/tag/" + tag;
  return "{\"tag_name\":\"" + tag + "\",\"html_url\":\"" + page + "\",\"draft\":" + (draft ? "true" : "false") +
         ",\"prerelease\":false,\"name\":\"" + tag + "\",\"assets\":[]}";
}

}  // namespace

TEST(Latest, AsksTheReleasesInterface) {
  CodeHost host;
  HostEnv env(host);
  host.releases(repo, "[" + release("v0.2.0") + "]");
  auto [tag, url] = latest(repo, "v0.1.0");
  EXPECT_EQ(tag, "v0.2.0");
  EXPECT_EQ(url, "https://github.com/brenvik/quillon-recomp/releases/tag/v0.2.0");
  auto reqs = host.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].target, "/repos/brenvik/quillon-recomp/releases?per_page=5");
  EXPECT_EQ(reqs[0].headers["user-agent"], userAgent()) << "the interface refuses requests without one";
}

TEST(Latest, WhatIsAnnounced) {
  CodeHost host;
  HostEnv env(host);
  struct Case {
    std::string list;
    const char* tag;
    const char* why;
  } cases[] = {
      {"[" + release("v0.1.0") + "," + release("v0.3.0") + "]", "", "same tag, a later entry never counts"},
      {"[" + release("v0.0.9") + "]", "v0.0.9", "an older tag is announced"},
      {"[" + release("v0.4.0", true) + "," + release("v0.2.0") + "]", "v0.2.0", "a draft on top is passed over"},
      {"[" + release("V0.1.0") + "]", "V0.1.0", "a tag differing only in case"},
      {"[]", "", "a repository without releases"},
      {"[" + release("v0.2.0", false, "http://example.com/v0.2.0") + "]", "", "a page that is not https"},
  };
  for (const auto& c : cases) {
    host.releases(repo, c.list);
    auto [tag, url] = latest(repo, "v0.1.0");
    EXPECT_EQ(tag, c.tag) << c.why;
    EXPECT_EQ(url.empty(), tag.empty()) << c.why;
  }
}

TEST(Latest, FailuresAnnounceNothing) {
  CodeHost host;
  HostEnv env(host);
  std::string path = CodeHost::releasesPath(repo);
  host.releases(repo, "[" + release("v0.2.0") + "]");
  for (int code : {404, 403, 500}) {
    host.fault(path, Fault::status(code));
    auto [tag, url] = latest(repo, "v0.1.0");
    EXPECT_EQ(tag, "") << code;
    EXPECT_EQ(url, "") << code;
  }
  // A body cut in the middle is read as far as it goes: not valid JSON, nothing announced.
  host.fault(path, Fault::dropMid());
  EXPECT_EQ(latest(repo, "v0.1.0").first, "");
  host.clearFault(path);
  EXPECT_EQ(latest(repo, "v0.1.0").first, "v0.2.0");
}

TEST(Latest, GivesUpAfterFiveSeconds) {
  CodeHost host;
  HostEnv env(host);
  host.releases(repo, "[" + release("v0.2.0") + "]");
  for (Fault f : {Fault::stallBefore(seconds(60)), Fault::slow(10)}) {
    host.fault(CodeHost::releasesPath(repo), f);
    auto t0 = steady_clock::now();
    auto [tag, url] = latest(repo, "v0.1.0");
    auto took = steady_clock::now() - t0;
    EXPECT_EQ(tag, "");
    EXPECT_GE(took, milliseconds(4900));
    EXPECT_LT(took, milliseconds(8000));
  }
  host.stop();
}

// A release list that never ends, sent as fast as it is read: the check gives up within its
// 5 seconds, having read no more than a few MiB, and announces nothing.
TEST(Latest, EndlessListIsCutOff) {
  CodeHost host;
  HostEnv env(host);
  std::string path = CodeHost::releasesPath(repo);
  host.releases(repo, "[" + release("v0.2.0") + "]");
  host.fault(path, Fault::flood(uint64_t(1) << 30));  // 1 GiB: to the check, it never ends
  auto t0 = steady_clock::now();
  auto [tag, url] = latest(repo, "v0.1.0");
  auto took = steady_clock::now() - t0;
  EXPECT_EQ(tag, "");
  EXPECT_EQ(url, "");
  EXPECT_LT(took, milliseconds(6000));
  host.stop();
  // What the socket buffers hold on both sides comes on top of what was read.
  EXPECT_LT(host.sent(path), uint64_t(64) << 20) << "the list was read far past a sane size";
}

TEST(CheckUpdate, StoresBothResultsUnderTheLock) {
  CodeHost host;
  HostEnv env(host);
  host.releases(repo, "[" + release("v9.9.9") + "]");
  App a;
  a.manifest.Repo = repo;
  a.update.tag = "stale";
  a.update.url = "stale";
  std::thread task([&] { a.checkUpdate(); });
  task.join();
  {
    std::lock_guard<std::mutex> lock(a.update.mu);
    EXPECT_EQ(a.update.tag, "v9.9.9");
    EXPECT_EQ(a.update.url, "https://github.com/brenvik/quillon-recomp/releases/tag/v9.9.9");
  }
  // Nothing to announce stores two empty texts.
  host.releases(repo, "[" + release(version) + "]");
  a.checkUpdate();
  EXPECT_EQ(a.update.tag, "");
  EXPECT_EQ(a.update.url, "");
}

// The task asks nothing until the window's first frame is on the screen (the tick after the first
// draw): loading the HTTP library and connecting would otherwise compete with the window's start.
TEST(CheckUpdate, WaitsForTheFirstFrame) {
  CodeHost host;
  HostEnv env(host);
  host.releases(repo, "[" + release("v9.9.9") + "]");
  TempDir root;
  // Left to the task if it never ends, rather than freed under it.
  auto a = std::make_unique<App>();
  prepare(*a, root.path());
  a->manifest.Repo = repo;
  a->startUpdateCheck();
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(host.hits(), 0) << "a request before any frame was drawn";
  ASSERT_TRUE(a->tick(Input{}));
  Frame f;
  drawWhole(*a, f);
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(host.hits(), 0) << "a request before the drawn frame could be shown";
  ASSERT_TRUE(a->tick(Input{}));  // the frame drawn before this tick is on the screen
  bool stored = false;
  for (int i = 0; i < 100 && !stored; i++) {
    std::this_thread::sleep_for(milliseconds(50));
    std::lock_guard<std::mutex> lock(a->update.mu);
    stored = a->update.tag == "v9.9.9";
  }
  EXPECT_TRUE(stored);
  EXPECT_EQ(host.hits(), 1);
  if (!stored) (void)a.release();
}
