// Addresses: splitting, loopback, redirect resolution, and which code-host overrides are taken.
#include <gtest/gtest.h>

#include "base/url.h"
#include "core/settings.h"
#include "platform/dirs.h"

TEST(Url, Parse) {
  struct Case {
    const char* in;
    bool ok;
    const char* scheme;
    const char* host;
    int port;
    const char* target;
  } cases[] = {
      {"https://github.com/", true, "https", "github.com", 443, "/"},
      {"https://api.github.com/repos/a/b/releases?per_page=5", true, "https", "api.github.com", 443,
       "/repos/a/b/releases?per_page=5"},
      {"HTTP://127.0.0.1:8080", true, "http", "127.0.0.1", 8080, "/"},
      {"http://[::1]:99/x#frag", true, "http", "[::1]", 99, "/x"},
      {"https://h?q=1", true, "https", "h", 443, "/?q=1"},
      {"ftp://h/x", false, "", "", 0, ""},
      {"file:///etc/passwd", false, "", "", 0, ""},
      {"https://user:pw@h/", false, "", "", 0, ""},
      {"https://h:0/", false, "", "", 0, ""},
      {"https://h:70000/", false, "", "", 0, ""},
      {"https://h:8x/", false, "", "", 0, ""},
      {"https:///x", false, "", "", 0, ""},
      {"github.com/x", false, "", "", 0, ""},
  };
  for (const auto& c : cases) {
    auto u = parseUrl(c.in);
    ASSERT_EQ(u.has_value(), c.ok) << c.in;
    if (!u) continue;
    EXPECT_EQ(u->scheme, c.scheme) << c.in;
    EXPECT_EQ(u->host, c.host) << c.in;
    EXPECT_EQ(u->port, c.port) << c.in;
    EXPECT_EQ(u->target, c.target) << c.in;
  }
}

TEST(Url, Loopback) {
  for (const char* h : {"127.0.0.1", "127.1.2.3", "localhost", "[::1]"}) EXPECT_TRUE(isLoopbackHost(h)) << h;
  // Look-alikes that would lead off the machine.
  for (const char* h : {"127.0.0.1.evil.com", "128.0.0.1", "localhost.com", "127.0.0", "127.0.0.256", "0.0.0.0",
                        "[::2]", "example.com"})
    EXPECT_FALSE(isLoopbackHost(h)) << h;
}

TEST(Url, ResolveLocation) {
  struct Case {
    const char* base;
    const char* ref;
    const char* want;
  } cases[] = {
      {"https://github.com/a/b/archive/x.zip", "https://codeload.github.com/a/b/zip/x",
       "https://codeload.github.com/a/b/zip/x"},
      {"http://127.0.0.1:5/a/b/c.zip", "/d/e.zip", "http://127.0.0.1:5/d/e.zip"},
      {"http://127.0.0.1:5/a/b/c.zip", "e.zip", "http://127.0.0.1:5/a/b/e.zip"},
      {"http://127.0.0.1:5/a/b/c.zip", "../e.zip?x=1", "http://127.0.0.1:5/a/e.zip?x=1"},
      {"https://h/a/b", "//other/p", "https://other/p"},
      {"https://h:444/a?q", "?r", "https://h:444/a?r"},
      {"https://h/a/b", "/../../x", "https://h/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveUrl(c.base, c.ref), c.want) << c.base << " + " << c.ref;
}

TEST(Settings, OverridesTakenOnlyWhenSafe) {
  const std::string def = "https://github.com/";
  struct Case {
    const char* value;
    const char* want;  // nullptr: the default
  } cases[] = {
      {"", nullptr},
      {"https://mirror.example/", "https://mirror.example/"},
      {"https://mirror.example/git", "https://mirror.example/git/"},  // the slash the paths need
      {"http://127.0.0.1:4000/", "http://127.0.0.1:4000/"},
      {"http://localhost:4000", "http://localhost:4000/"},
      // Plain http off this machine would let the sources be swapped on the way.
      {"http://mirror.example/", nullptr},
      {"http://127.0.0.1.evil.com/", nullptr},
      {"ftp://mirror.example/", nullptr},
      {"mirror.example", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(hostSetting(c.value, def), c.want ? c.want : def) << c.value;
}

TEST(Settings, DefaultsAndEnvironment) {
  bool hadWeb = hasEnv("RECOMP_WEB_URL"), hadApi = hasEnv("RECOMP_API_URL");
  std::string oldWeb = getEnv("RECOMP_WEB_URL"), oldApi = getEnv("RECOMP_API_URL");
  unsetEnv("RECOMP_WEB_URL");
  unsetEnv("RECOMP_API_URL");
  EXPECT_EQ(webURL(), "https://github.com/");
  EXPECT_EQ(apiURL(), "https://api.github.com/repos/");
  setEnv("RECOMP_WEB_URL", "http://127.0.0.1:9/");
  setEnv("RECOMP_API_URL", "http://example.com/repos/");
  EXPECT_EQ(webURL(), "http://127.0.0.1:9/");
  EXPECT_EQ(apiURL(), "https://api.github.com/repos/");
  if (hadWeb) setEnv("RECOMP_WEB_URL", oldWeb);
  else unsetEnv("RECOMP_WEB_URL");
  if (hadApi) setEnv("RECOMP_API_URL", oldApi);
  else unsetEnv("RECOMP_API_URL");
}
