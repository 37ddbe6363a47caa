// libcurl on Linux is loaded at the first request, not at start-up: a run that makes no request
// (the screenshot mode) never maps it, a request loads it and is answered as before, and a system
// without it gets a request error that says so while everything else works.
#include <gtest/gtest.h>

#include "base/path.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "support/codehost.h"
#include "support/run.h"
#include "support/tmp.h"
#include "support/ui.h"

namespace {

// Whether the process pid has a libcurl mapped.
bool curlMapped(long long pid) {
  auto maps = readFile("/proc/" + std::to_string(pid) + "/maps");
  return maps.ok() && maps->find("/libcurl") != std::string::npos;
}

}  // namespace

// The whole screenshot run, window and all, without libcurl in the process.
TEST(CurlOnFirstUse, NotLoadedWithoutARequest) {
  if (!haveDisplay()) GTEST_SKIP() << "no display (DISPLAY unset, or xdotool or xwininfo missing): run under xvfb-run";
  TempDir tmp;
  int looks = 0, mapped = 0;
  Ran r = runProgram({built("installers/quillon"), "-shots", tmp / "shots"},
                     {"XDG_CONFIG_HOME=" + tmp / "config", "HOME=" + tmp / "home"}, 60, [&](long long pid) {
                       looks++;
                       if (curlMapped(pid)) mapped++;
                       return false;
                     });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GT(looks, 0);
  EXPECT_EQ(mapped, 0) << "libcurl was mapped in " << mapped << " of " << looks << " looks";
  auto shots = listDir(tmp / "shots");
  ASSERT_TRUE(shots.ok());
  EXPECT_EQ(shots->size(), 8u);
}

// A request loads it and gets its answer; where no libcurl can be loaded the request fails with a
// message that names the library, and the program goes on.
TEST(CurlOnFirstUse, RequestLoadsItOrSaysItIsMissing) {
  CodeHost host;
  host.serve("/hello", "hello there");
  Ran ok = runProgram({built("tools/get"), host.url() + "hello"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, "hello there");

  // ASan, when the build has it, must not object to a library loaded before it.
  std::string asan = getEnv("ASAN_OPTIONS");
  Ran missing = runProgram({built("tools/get"), host.url() + "hello"},
                           {"LD_PRELOAD=" + built("tools/nocurl.so"),
                            "ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0"});
  EXPECT_EQ(missing.status, 1) << missing.err;
  EXPECT_EQ(missing.err,
            "GET " + host.url() + "hello: the HTTP client library libcurl is not installed (libcurl.so.4: cannot open "
            "shared object file: No such file or directory; libcurl-gnutls.so.4: cannot open shared object file: No "
            "such file or directory)\n");
  EXPECT_EQ(host.hits("/hello"), 1);
}
