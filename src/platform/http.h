// HTTP GET for the code host: status and status text, the body read piece by piece (never held
// whole), redirects followed by our own policy, an optional overall time-out and a guard against
// stalled transfers. libcurl on POSIX systems (http_posix), WinHTTP on Windows (http_windows);
// the policy lives in http.cpp and is the same for both.
//
// Policy: TLS certificates are always verified against the system's store; only https:// is
// requested, except http:// to a loopback host (tests, local mirrors); a redirect must lead to
// https://, or to loopback http:// when the first address was loopback http://; at most 10
// redirects; every request carries the User-Agent "recomp-installer/<version>"; the system's
// proxy settings are honoured for every host but loopback.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

// Told how far a body has come, on the thread that reads it. The count is taken in the body's own
// reads (Response::read), so watching costs no second pass over the bytes and no copy.
class HttpProgress {
 public:
  virtual ~HttpProgress() = default;
  // After every read that delivered bytes: got bytes of the body so far, of length (-1 when the
  // answer announced none).
  virtual void seen(int64_t got, int64_t length) = 0;
  // While a request or a read waits for the server: every tenth of a second when a stop is
  // watched as well, else at least once a second. Lets a stalled transfer show as one.
  virtual void waiting() {}
};

// Request fields as the HTTP layer sends them, name and value.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpOptions {
  // The whole request: connection, redirects and the body together; zero for no limit.
  std::chrono::milliseconds timeout{0};
  // The transfer fails when nothing arrives for this long (connecting, waiting for the answer or
  // in the middle of the body).
  std::chrono::milliseconds stall{60000};
  // When set, the request fails ("stopped") within about a tenth of a second of this turning
  // true, whatever the server does: sending nothing, or a byte at a time. It must outlive the
  // Response.
  const std::atomic<bool>* stop = nullptr;
  // When set, told of the body's bytes as they are read (see HttpProgress). It must outlive the
  // Response.
  HttpProgress* progress = nullptr;
  // Fields added to the request (and to every request that a redirect leads to), such as
  // {"Range", "bytes=100-"}. A name must be a token and a value printable text: a field that
  // would change the request's form (a line end in it) fails the request before it is made.
  HttpHeaders headers;
};


class HttpConn;  // one exchange with one server (per system)

// The final answer to a GET. Move-only; destroying it closes the connection.
class Response {
 public:
  Response();
  Response(Response&&) noexcept;
  Response& operator=(Response&&) noexcept;
  ~Response();

  int status = 0;
  std::string statusText;  // code and reason phrase, "404 Not Found"
  int64_t length = -1;     // the announced body length; -1 when not announced
  std::string url;         // the address that gave this answer, after redirects
  // The values of Retry-After, X-RateLimit-Reset and Date ("" when absent): when a host that
  // refuses requests for now takes them again (core/retry.h).
  std::string retryAfter, rateReset, date;
  // The answer's ETag, Last-Modified and Content-Range fields as sent ("" when absent): what a
  // cut download is resumed by.
  std::string etag, lastModified, contentRange;

  // Reads up to n bytes of the body; 0 at its end. A body that ends before its announced length,
  // a broken connection, a stall, the overall time-out or a stop is an error; the time-out and
  // the stop hold however fast the data comes.
  Result<size_t> read(void* buf, size_t n);
  // Reads the rest of the body into out; on an error out keeps what arrived.
  Error readAll(std::string& out);

 private:
  friend Result<Response> httpGet(const std::string& url, const HttpOptions& o);
  std::unique_ptr<HttpConn> c_;
  int64_t got_ = 0;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  std::chrono::milliseconds timeout_{0};
  const std::atomic<bool>* stop_ = nullptr;
  HttpProgress* progress_ = nullptr;
};

// Issues a GET and returns once the final answer's status line and headers have arrived (the
// body is then read from the Response). A failure to get an answer at all is an error whose text
// begins "GET <url>: ".
Result<Response> httpGet(const std::string& url, const HttpOptions& o = {});

// Why this system cannot make requests at all - its HTTP library is missing or unusable - in
// words for a player ("the HTTP client library libcurl is not installed"); "" when it can. On
// systems that load the library at the first request, this loads it.
std::string httpUnavailable();

// "recomp-installer/v0.1.0": the code host's interface refuses requests without a User-Agent.
std::string userAgent();
// The standard reason phrase of a status code ("Not Found"); "" for an unknown code.
std::string reasonPhrase(int code);
