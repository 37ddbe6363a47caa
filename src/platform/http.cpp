// The HTTP layer's policy, the same on every system: which addresses may be requested, redirects,
// time-outs, status texts and a body that ends before its announced length.
#include "platform/http.h"

#include <algorithm>
#include <string_view>

#include "config.h"
#include "platform/http_conn.h"

using namespace std::chrono;

static std::string spell(milliseconds d) {
  if (d.count() % 1000 != 0) return strf("%.1f seconds", double(d.count()) / 1000);
  long long s = d.count() / 1000;
  return strf("%lld second%s", s, s == 1 ? "" : "s");
}

milliseconds HttpTiming::limit(Clock::time_point last) const {
  Clock::time_point until = std::min(deadline, last + stall);
  auto left = duration_cast<milliseconds>(until - Clock::now());
  return std::max(left, milliseconds(1));
}

milliseconds HttpTiming::wait(Clock::time_point last) const {
  milliseconds d = limit(last);
  return stop ? std::min(d, milliseconds(100)) : d;
}

bool HttpTiming::over(Clock::time_point last) const {
  auto now = Clock::now();
  return (stop && stop->load()) || now >= deadline || now - last >= stall;
}

Error HttpTiming::ended(const std::string& url) const {
  if (stop && stop->load()) return httpErr(url, "stopped");
  return expired(url);
}

Error HttpTiming::expired(const std::string& url) const {
  if (Clock::now() >= deadline) return httpErr(url, "no complete answer within " + spell(timeout));
  return httpErr(url, "the server sent nothing for " + spell(stall));
}

Error httpErr(const std::string& url, const std::string& what) { return Error("GET " + url + ": " + what); }

Error cutShort(const std::string& url, int64_t got, int64_t length) {
  if (length < 0) return httpErr(url, strf("the connection closed after %lld bytes, before the end", (long long)got));
  return httpErr(url, strf("the connection closed after %lld of %lld bytes", (long long)got, (long long)length));
}

std::string userAgent() { return std::string("recomp-installer/") + version; }

std::string reasonPhrase(int code) {
  switch (code) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 416: return "Requested Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

Response::Response() = default;
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

Result<size_t> Response::read(void* buf, size_t n) {
  if (!c_ || n == 0) return size_t(0);
  // Checked on every read, not only while waiting: a body that streams without a pause would
  // otherwise never meet either.
  if (stop_ && stop_->load()) return httpErr(url, "stopped");
  if (steady_clock::now() >= deadline_) return httpErr(url, "no complete answer within " + spell(timeout_));
  // Never past the announced length: what a server sends beyond it is not part of this answer
  // (WinHTTP would hand over whatever arrived with the last piece).
  if (length >= 0) {
    if (got_ >= length) return size_t(0);
    n = size_t(std::min<int64_t>(int64_t(n), length - got_));
  }
  auto r = c_->read(buf, n);
  if (!r.ok()) return r.error();
  if (*r == 0 && length >= 0 && got_ < length) return cutShort(url, got_, length);
  got_ += int64_t(*r);
  if (progress_ && *r > 0) progress_->seen(got_, length);
  return r;
}

Error Response::readAll(std::string& out) {
  char buf[65536];
  for (;;) {
    auto n = read(buf, sizeof buf);
    if (!n.ok()) return n.error();
    if (*n == 0) return {};
    out.append(buf, *n);
  }
}

// Whether a request field can be sent as it is: a token for its name, printable text (tabs
// allowed, no line end) for its value.
static bool sendable(const std::pair<std::string, std::string>& h) {
  const std::string& n = h.first;
  if (n.empty()) return false;
  for (char c : n) {
    bool token = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    if (!token) return false;
  }
  for (char c : h.second)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

static bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

Result<Response> httpGet(const std::string& first, const HttpOptions& o) {
  HttpTiming t;
  t.timeout = o.timeout;
  t.stall = o.stall;
  t.stop = o.stop;
  t.progress = o.progress;
  if (o.timeout.count() > 0) t.deadline = Clock::now() + o.timeout;

  auto u = parseUrl(first);
  if (!u) return httpErr(first, "not an http:// or https:// address");
  bool loopHttp = u->scheme == "http" && isLoopbackHost(u->host);
  if (u->scheme != "https" && !loopHttp) return httpErr(first, "only https:// addresses are allowed");
  for (const auto& h : o.headers)
    if (!sendable(h)) return httpErr(first, "a request field that cannot be sent (" + h.first + ")");

  std::string url = first;
  for (int redirects = 0;; redirects++) {
    auto c = openConn(*u, url, t, o.headers);
    if (!c.ok()) return c.error();
    std::unique_ptr<HttpConn> conn = std::move(*c);
    if (isRedirect(conn->status) && !conn->location.empty()) {
      // The body of a redirect is dropped unread with its connection.
      if (redirects == 10) return httpErr(first, "stopped after 10 redirects");
      std::string next = resolveUrl(url, conn->location);
      auto nu = parseUrl(next);
      bool ok = nu && (nu->scheme == "https" || (loopHttp && nu->scheme == "http" && isLoopbackHost(nu->host)));
      if (!ok) return httpErr(first, "redirected to " + next + ", which is not a safe (https://) address");
      url = next;
      u = nu;
      continue;
    }
    Response r;
    r.status = conn->status;
    std::string phrase = conn->reason.empty() ? reasonPhrase(conn->status) : conn->reason;
    r.statusText = phrase.empty() ? std::to_string(conn->status) : std::to_string(conn->status) + " " + phrase;
    r.length = conn->length;
    r.url = url;
    r.retryAfter = conn->retryAfter;
    r.rateReset = conn->rateReset;
    r.date = conn->date;
    r.etag = conn->etag;
    r.lastModified = conn->lastModified;
    r.contentRange = conn->contentRange;
    r.c_ = std::move(conn);
    r.deadline_ = t.deadline;
    r.timeout_ = t.timeout;
    r.stop_ = t.stop;
    r.progress_ = o.progress;
    return r;
  }
}
