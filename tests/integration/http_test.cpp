// The HTTP layer against the local code host: status texts, redirects and their policy, bodies
// cut short, stalls and the overall time-out, the User-Agent.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "base/url.h"
#include "platform/dirs.h"
#include "platform/http.h"
#include "support/codehost.h"
#include "support/procs.h"

using namespace std::chrono;

namespace {

Result<std::string> getAll(const std::string& url, HttpOptions o = {}) {
  auto r = httpGet(url, o);
  if (!r.ok()) return r.error();
  std::string body;
  if (Error e = r->readAll(body)) return e;
  return body;
}

// GET and read the whole body, dropping it; the error that ended the request, if any. Each read
// takes a little while, as the reader's own work would: data then always waits to be read.
Error drain(const std::string& url, const HttpOptions& o) {
  auto r = httpGet(url, o);
  if (!r.ok()) return r.error();
  std::string buf(65536, '\0');
  for (;;) {
    auto n = r->read(buf.data(), buf.size());
    if (!n.ok()) return n.error();
    if (*n == 0) return {};
    std::this_thread::sleep_for(microseconds(200));
  }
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

// A range asked for with its validator: the fields reach the server as given (through redirects
// too), and the answer's status, validators and Content-Range reach the caller, with the rest of
// the body and its length. A field that would change the request's form is refused before any
// request is made.
TEST(Http, RangeFieldsSentAndAnswersReported) {
  CodeHost host;
  const std::string body = bigBody(100000);
  host.serve("/a/b", body);
  host.validators("/a/b", "\"v1\"", "Sun, 06 Nov 1994 08:49:37 GMT");
  host.fault("/moved", Fault::redirect("/a/b"));
  const struct {
    const char* name;
    std::string path, range, ifRange;
    int status;
    std::string contentRange;
    size_t from;  // where the body begins; npos for none read
  } cases[] = {
      {"the rest", "/a/b", "bytes=60000-", "\"v1\"", 206, "bytes 60000-99999/100000", 60000},
      {"the rest after a redirect", "/moved", "bytes=99999-", "\"v1\"", 206, "bytes 99999-99999/100000", 99999},
      {"by the date", "/a/b", "bytes=10-", "Sun, 06 Nov 1994 08:49:37 GMT", 206, "bytes 10-99999/100000", 10},
      {"another validator: the whole", "/a/b", "bytes=60000-", "\"v0\"", 200, "", 0},
      {"past the end", "/a/b", "bytes=100000-", "\"v1\"", 416, "bytes */100000", std::string::npos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpOptions o;
    o.headers = {{"Range", c.range}, {"If-Range", c.ifRange}};
    int before = host.hits("/a/b");
    auto r = httpGet(host.url() + c.path.substr(1), o);
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(r->etag, "\"v1\"");
    EXPECT_EQ(r->lastModified, "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(r->contentRange, c.contentRange);
    ASSERT_EQ(host.hits("/a/b"), before + 1);
    CodeHost::Request got = host.requests().back();
    EXPECT_EQ(got.headers["range"], c.range);
    EXPECT_EQ(got.headers["if-range"], c.ifRange);
    if (c.from == std::string::npos) continue;
    EXPECT_EQ(r->length, int64_t(body.size() - c.from));
    std::string rest;
    ASSERT_FALSE(r->readAll(rest));
    EXPECT_TRUE(rest == body.substr(c.from)) << rest.size();
  }

  for (const std::pair<std::string, std::string>& bad :
       std::vector<std::pair<std::string, std::string>>{{"If-Range", "\"a\"\r\nX-Evil: 1"}, {"Bad Name", "x"}, {"", "x"}}) {
    HttpOptions o;
    o.headers = {bad};
    int before = host.hits();
    auto r = httpGet(host.url() + "a/b", o);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message().find("a request field that cannot be sent"), std::string::npos) << r.error().message();
    EXPECT_EQ(host.hits(), before);
  }
}

TEST(Http, LargeBodyArrivesWhole) {
  CodeHost host;
  std::string big = bigBody(3 * 1024 * 1024 + 17);
  host.serve("/big", big);
  auto r = getAll(host.url() + "big");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_TRUE(*r == big) << "body differs, " << r->size() << " bytes";
}

TEST(Http, RedirectsFollowedWithinPolicy) {
  CodeHost host;
  host.serve("/final", "done");
  std::string port = std::to_string(host.port());
  // Every redirect status, absolute and relative Locations, and a hop to another loopback name.
  struct Case {
    int code;
    std::string location;
  } cases[] = {
      {301, "/final"}, {302, "final"}, {303, "http://127.0.0.1:" + port + "/final"},
      {307, "http://localhost:" + port + "/final"}, {308, "./final"},
  };
  for (const auto& c : cases) {
    host.fault("/start", Fault::redirect(c.location, c.code));
    auto r = httpGet(host.url() + "start");
    ASSERT_TRUE(r.ok()) << c.code << " " << r.error().message();
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->url, resolveUrl(host.url() + "start", c.location));
    std::string body;
    ASSERT_FALSE(r->readAll(body));
    EXPECT_EQ(body, "done");
  }
}

TEST(Http, RedirectChainsEndAtTen) {
  CodeHost host;
  host.serve("/r10", "end");
  for (int i = 0; i < 11; i++) host.fault("/r" + std::to_string(i), Fault::redirect("/r" + std::to_string(i + 1)));
  // Ten redirects are followed.
  auto ok = getAll(host.url() + "r0");
  ASSERT_FALSE(ok.ok()) << "r10 is itself redirected: eleven in all";
  EXPECT_EQ(ok.error().message(), "GET " + host.url() + "r0: stopped after 10 redirects");
  auto ten = getAll(host.url() + "r1");
  ASSERT_TRUE(ten.ok()) << ten.error().message();  // r1 … r11: ten redirects, r11 not served
  host.clearFault("/r10");
  auto r = httpGet(host.url() + "r0");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->status, 200);
}

TEST(Http, RedirectsAwayFromSafeAddressesRefused) {
  CodeHost host;
  // Refused before any connection is made: none of these hosts is ever contacted.
  for (std::string to : {"http://example.com/x.zip", "ftp://127.0.0.1/x", "file:///etc/passwd",
                         "http://127.0.0.1.example.com/x"}) {
    host.fault("/start", Fault::redirect(to));
    auto r = httpGet(host.url() + "start");
    ASSERT_FALSE(r.ok()) << to << " was followed";
    EXPECT_NE(r.error().message().find("not a safe (https://) address"), std::string::npos) << r.error().message();
  }
  EXPECT_EQ(host.hits(), 4);
}

TEST(Http, OnlyHttpsOrLoopback) {
  // Refused outright: no connection is attempted for plain http off this machine.
  for (std::string url : {"http://example.com/", "ftp://127.0.0.1/", "https//broken"}) {
    auto r = httpGet(url);
    ASSERT_FALSE(r.ok()) << url;
    EXPECT_EQ(r.error().message().rfind("GET " + url + ": ", 0), 0u) << r.error().message();
  }
}

TEST(Http, BodyCutShortIsAnError) {
  CodeHost host;
  host.serve("/f", bigBody(400000));
  host.fault("/f", Fault::dropMid());
  auto r = getAll(host.url() + "f");
  ASSERT_FALSE(r.ok()) << "a body short of its length was taken as whole";
  EXPECT_EQ(r.error().message(), "GET " + host.url() + "f: the connection closed after 200000 of 400000 bytes");
}

namespace {

// A raw answer of the code host: the status line, the fields given and the body, as sent.
std::string rawAnswer(const std::string& fields, const std::string& body) {
  return "HTTP/1.1 200 OK\r\nConnection: close\r\n" + fields + "\r\n" + body;
}

}  // namespace

// The announced length bounds the body: a length that is not a number or does not fit in 63 bits
// (a 20-digit one) fails the answer, by the same rule on every system; the body ends at its
// length whatever else the server sends; a transfer coding delimits the body instead of the
// length.
TEST(Http, AnnouncedLengthBoundsTheBody) {
  CodeHost host;
  host.serve("/f", "unused");
  const std::string get = "GET " + host.url() + "f: ";
  struct Case {
    const char* name;
    std::string answer;
    std::string body;   // the body read, when the answer is taken
    std::string error;  // the error's text after "GET <url>: ", when it fails; "*" for any text
  } cases[] = {
      {"20 digits", rawAnswer("Content-Length: 12345678901234567890123\r\n", "abc"), "",
       "the answer's length is too large (Content-Length: 12345678901234567890123)"},
      {"one past the largest", rawAnswer("Content-Length: 9223372036854775808\r\n", "abc"), "",
       "the answer's length is too large (Content-Length: 9223372036854775808)"},
      {"the largest, cut short", rawAnswer("Content-Length: 9223372036854775807\r\n", "abc"), "",
       "the connection closed after 3 of 9223372036854775807 bytes"},
      {"two lengths", rawAnswer("Content-Length: 3\r\nContent-Length: 5\r\n", "abcde"), "", "*"},
      {"not a number", rawAnswer("Content-Length: 3x\r\n", "abc"), "", "*"},
      {"longer than its length", rawAnswer("Content-Length: 5\r\n", "helloEXTRA BYTES"), "hello", ""},
      {"equal lengths", rawAnswer("Content-Length: 5, 5\r\n", "hello"), "hello", ""},
      {"chunked", rawAnswer("Transfer-Encoding: chunked\r\n", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"),
       "hello world", ""},
      {"chunked despite a length", rawAnswer("Content-Length: 2\r\nTransfer-Encoding: chunked\r\n", "5\r\nhello\r\n0\r\n\r\n"),
       "hello", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.fault("/f", Fault::answer(c.answer));
    auto r = getAll(host.url() + "f");
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << r.error().message();
      EXPECT_EQ(*r, c.body);
    } else {
      ASSERT_FALSE(r.ok()) << "taken, with the body \"" << *r << "\"";
      EXPECT_EQ(r.error().message().rfind(get, 0), 0u) << r.error().message();
      if (c.error != "*") {
        EXPECT_EQ(r.error().message(), get + c.error);
      }
    }
  }
}

// A chunked body that breaks its coding (a chunk size that is no number, the connection closed in
// the middle of a chunk or before the last one) is the answer's error, never an empty or partial
// success.
TEST(Http, MalformedChunkedBodyIsAnError) {
  if (underWine())
    GTEST_SKIP() << "Wine's WinHTTP skips what is not a hex digit in a chunk size and takes a chunked body "
                    "that ends early as complete, and WinHTTP hands out no raw bytes to check the coding by";
  CodeHost host;
  host.serve("/f", "unused");
  const std::string chunked = "Transfer-Encoding: chunked\r\n";
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"size not a number", "zz\r\nhello\r\n0\r\n\r\n"},
      {"cut in a chunk", "5\r\nhel"},
      {"no last chunk", "5\r\nhello\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.fault("/f", Fault::answer(rawAnswer(chunked, c.body)));
    auto r = getAll(host.url() + "f");
    ASSERT_FALSE(r.ok()) << "taken, with the body \"" << *r << "\"";
    EXPECT_EQ(r.error().message().rfind("GET " + host.url() + "f: ", 0), 0u) << r.error().message();
  }
}

TEST(Http, StallsEndTheTransfer) {
  CodeHost host;
  host.serve("/f", bigBody(100000));
  HttpOptions o;
  o.stall = milliseconds(800);
  const std::string want = "GET " + host.url() + "f: the server sent nothing for 0.8 seconds";
  // Before the status line, and in the middle of the body.
  for (Fault f : {Fault::stallBefore(seconds(30)), Fault::stallMid(seconds(30))}) {
    host.fault("/f", f);
    auto t0 = steady_clock::now();
    auto r = getAll(host.url() + "f", o);
    auto took = steady_clock::now() - t0;
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), want);
    EXPECT_GE(took, milliseconds(700));
    EXPECT_LT(took, seconds(10));
  }
  // A slow but steady body is no stall.
  Fault slow = Fault::slow(100000);
  host.fault("/f", slow);
  auto r = getAll(host.url() + "f", o);
  EXPECT_TRUE(r.ok()) << r.error().message();
}

TEST(Http, OverallTimeout) {
  CodeHost host;
  host.serve("/f", bigBody(100000));
  HttpOptions o;
  o.timeout = milliseconds(1500);
  const std::string want = "GET " + host.url() + "f: no complete answer within 1.5 seconds";
  // No answer at all; and an answer that trickles in, never stalling but never done in time.
  for (Fault f : {Fault::stallBefore(seconds(30)), Fault::slow(20000)}) {
    host.fault("/f", f);
    auto t0 = steady_clock::now();
    auto r = getAll(host.url() + "f", o);
    auto took = steady_clock::now() - t0;
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), want);
    EXPECT_GE(took, milliseconds(1400));
    EXPECT_LT(took, seconds(5));
  }
}

// A body that streams without a pause, faster than it is read, still ends at the time-out.
TEST(Http, OverallTimeoutHoldsWhileDataFlows) {
  CodeHost host;
  host.serve("/f", "[]");
  host.fault("/f", Fault::flood(uint64_t(4) << 30));
  HttpOptions o;
  o.timeout = milliseconds(1500);
  auto t0 = steady_clock::now();
  Error e = drain(host.url() + "f", o);
  auto took = steady_clock::now() - t0;
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message(), "GET " + host.url() + "f: no complete answer within 1.5 seconds");
  EXPECT_LT(took, seconds(3));
  host.stop();
}

// A stop ends the request within a second whatever the server does: nothing at all, nothing in
// the middle of the body, a byte at a time (each byte would reset the stall guard), a flood.
TEST(Http, StopEndsTheRequestAtOnce) {
  CodeHost host;
  host.serve("/f", bigBody(100000));
  struct Case {
    const char* name;
    Fault f;
  } cases[] = {
      {"no answer", Fault::stallBefore(seconds(60))},
      {"stall mid-body", Fault::stallMid(seconds(60))},
      {"trickle", Fault::slow(10)},
      {"flood", Fault::flood(uint64_t(4) << 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.fault("/f", c.f);
    std::atomic<bool> stop{false};
    HttpOptions o;
    o.stop = &stop;
    steady_clock::time_point stopped;
    std::thread stopper([&] {
      std::this_thread::sleep_for(milliseconds(400));
      stopped = steady_clock::now();
      stop = true;
    });
    Error e = drain(host.url() + "f", o);
    auto end = steady_clock::now();
    stopper.join();
    ASSERT_TRUE(e);
    EXPECT_EQ(e.message(), "GET " + host.url() + "f: stopped");
    EXPECT_LT(end - stopped, seconds(1));
  }
  host.stop();
}

TEST(Http, LoopbackNeverGoesThroughAProxy) {
  // A proxy that does not exist: were it used, the request would fail.
  CodeHost host;
  host.serve("/f", "direct");
  std::string dead = "http://127.0.0.1:9/";
  for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) setEnv(v, dead);
  auto r = getAll(host.url() + "f");
  for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) unsetEnv(v);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(*r, "direct");
}

namespace {

// What the HTTP layer tells a watcher: each count with its length, and the waits.
struct Watch : HttpProgress {
  std::vector<int64_t> got;
  std::vector<int64_t> lengths;
  std::atomic<int> waits{0};
  void seen(int64_t g, int64_t length) override {
    got.push_back(g);
    lengths.push_back(length);
  }
  void waiting() override {
    if (++waits == 3 && third) third();
  }
  std::function<void()> third;  // called at the third wait
};

}  // namespace

// The body's reads count its bytes for a watcher: the counts grow with every read and end at the
// body's size, with the announced length or -1 without one; a body that stalls halfway brings
// waiting() calls meanwhile, so that a stall can show. The stall lasts until the watcher has been
// told of three waits (at most 20 seconds): how long the reader takes over the first half, which
// arrived before the stall, does not matter.
TEST(Http, ProgressCountedInTheReads) {
  CodeHost host;
  const std::string body = bigBody(3 << 20);
  host.serve("/big", body);
  for (bool length : {true, false}) {
    SCOPED_TRACE(length ? "with a length" : "without a length");
    Fault f = Fault::stallMid(seconds(20));
    f.noLength = !length;
    host.fault("/big", f);
    Watch w;
    w.third = [&] { host.resume(); };
    std::atomic<bool> stop{false};
    HttpOptions o;
    o.progress = &w;
    o.stop = &stop;  // the waits come in slices of a tenth of a second
    auto t0 = steady_clock::now();
    auto r = httpGet(host.url() + "big", o);
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_TRUE(w.got.empty()) << "told before any byte was read";
    std::string got;
    ASSERT_FALSE(r->readAll(got));
    ASSERT_EQ(got, body);
    ASSERT_FALSE(w.got.empty());
    EXPECT_EQ(w.got.back(), int64_t(body.size()));
    for (size_t i = 1; i < w.got.size(); i++) EXPECT_GT(w.got[i], w.got[i - 1]);
    for (int64_t l : w.lengths) EXPECT_EQ(l, length ? int64_t(body.size()) : -1);
    EXPECT_GE(w.waits.load(), 3) << "a stall told of too few waits";
    EXPECT_LT(steady_clock::now() - t0, seconds(19)) << "the stall was not ended by the waits it brought";
  }
}
