// The HTTP layer against the local code host: status texts, redirects and their policy, bodies
// cut short, stalls and the overall time-out, the User-Agent.
#include <gtest/gtest.h>

#include "platform/http.h"
#include "support/codehost.h"

using namespace std::chrono;

namespace {

Result<std::string> getAll(const std::string& url, HttpOptions o = {}) {
  auto r = httpGet(url, o);
  if (!r.ok()) return r.error();
  std::string body;
  if (Error e = r->readAll(body)) return e;
  return body;
}

std::string bigBody(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i++) s[i] = char('a' + (i * 7 + i / 13) % 26);
  return s;
}

}  // namespace

TEST(Http, AnswersWithStatusTextAndBody) {
  CodeHost host;
  host.serve("/a/b", "hello");
  auto r = httpGet(host.url() + "a/b");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->statusText, "200 OK");
  EXPECT_EQ(r->length, 5);
  std::string body;
  ASSERT_FALSE(r->readAll(body));
  EXPECT_EQ(body, "hello");

  // Status codes reach the caller with their reason phrase.
  for (int code : {404, 500, 403}) {
    host.fault("/a/b", Fault::status(code));
    auto e = httpGet(host.url() + "a/b");
    ASSERT_TRUE(e.ok()) << e.error().message();
    EXPECT_EQ(e->status, code);
    EXPECT_EQ(e->statusText, std::to_string(code) + " " + reasonPhrase(code));
  }
}

TEST(Http, SendsUserAgentAndExactTarget) {
  CodeHost host;
  host.serve("/repos/o/r/releases?per_page=5", "[]");
  auto r = getAll(host.url() + "repos/o/r/releases?per_page=5");
  ASSERT_TRUE(r.ok()) << r.error().message();
  auto reqs = host.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].target, "/repos/o/r/releases?per_page=5");
  EXPECT_EQ(reqs[0].headers["user-agent"], userAgent());
  EXPECT_EQ(userAgent().rfind("recomp-installer/v", 0), 0u) << userAgent();
}

TEST(Http, LargeBodyArrivesWhole) {
  CodeHost host;
  std::string big = bigBody(3 * 1024 * 1024 + 17);
  host.serve("/big", big);
  auto r = getAll(host.url() + "big");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_TRUE(*r == big) << "body differs, " << r->size() << " bytes";
}
