// The per-system half of the HTTP layer: one exchange with one server, redirects not followed.
// Included only by http.cpp and the http_posix / http_windows files.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/url.h"

using Clock = std::chrono::steady_clock;

// The limits of one request, shared by every exchange it makes (redirects included).
struct HttpTiming {
  Clock::time_point deadline = Clock::time_point::max();  // overall; max for none
  std::chrono::milliseconds timeout{0};                   // the overall limit, for texts
  std::chrono::milliseconds stall{60000};
  const std::atomic<bool>* stop = nullptr;  // see HttpOptions
  HttpProgress* progress = nullptr;         // see HttpOptions

  // How long a blocking wait may last when the last byte arrived at last: the sooner of the stall
  // limit and the deadline, at least 1 ms; at most a tenth of a second when a stop can come.
  std::chrono::milliseconds wait(Clock::time_point last) const;
  // The sooner of the stall limit and the deadline, without the stop's slices.
  std::chrono::milliseconds limit(Clock::time_point last) const;
  // The error for a wait that ran out: the overall time-out when the deadline has passed, the
  // stall otherwise.
  Error expired(const std::string& url) const;
  // Whether the request is to end: stopped, past the deadline or stalled since last.
  bool over(Clock::time_point last) const;
  // The error for over(): "stopped", the time-out or the stall.
  Error ended(const std::string& url) const;
  // Called by the per-system waits once per slice (see HttpProgress::waiting).
  void idle() const {
    if (progress) progress->waiting();
  }
};

class HttpConn {
 public:
  virtual ~HttpConn() = default;
  int status = 0;
  std::string reason;    // the server's reason phrase; may be empty (HTTP/2)
  std::string location;  // the Location header, "" when absent
  // The headers that say when a refusing host takes requests again, and the answer's own time;
  // "" when absent.
  std::string retryAfter, rateReset, date;
  std::string etag, lastModified, contentRange;  // "" when absent
  int64_t length = -1;   // Content-Length; -1 when absent
  std::string url;
  // Up to n bytes of the body; 0 at its end.
  virtual Result<size_t> read(void* buf, size_t n) = 0;
};

// Connects, sends the GET for u (whose text is url) with the added fields extra (checked by the
// caller) and waits for the status line and headers.
Result<std::unique_ptr<HttpConn>> openConn(const Url& u, const std::string& url, const HttpTiming& t,
                                           const HttpHeaders& extra);

// "GET <url>: <what>".
Error httpErr(const std::string& url, const std::string& what);
// The text for a body that ended early: got of length bytes (length -1 when not announced).
Error cutShort(const std::string& url, int64_t got, int64_t length);
