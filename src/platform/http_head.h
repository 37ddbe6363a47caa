// Reading an answer's header block, the same on every system: the status line and the fields the
// HTTP layer acts on (Location, Content-Length, Transfer-Encoding) or reports (Retry-After,
// X-RateLimit-Reset, Date). libcurl hands the lines over
// one by one (http_posix); WinHTTP gives the whole block as text (http_windows).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct HttpHead {
  int status = 0;
  std::string reason;    // the reason phrase; may be empty
  std::string location;  // the Location field; "" when absent
  // A refusal's hints of when to try again, as sent ("" when absent): Retry-After (seconds or an
  // HTTP date), X-RateLimit-Reset (Unix seconds), and the answer's Date to read them against.
  std::string retryAfter, rateReset, date;
  // The body's announced length: Content-Length, unless a transfer coding delimits the body
  // instead (Transfer-Encoding overrides it). -1 when none is announced.
  int64_t length = -1;
  // Why the block cannot be used (a length that is not a number, does not fit in 63 bits, or
  // differs from another one); "" while it can. The caller fails the answer with this text.
  std::string bad;
  // The empty line that ends the block has been seen.
  bool done = false;

  // One line of the block, without its line end (CR LF, or LF alone). A status line ("HTTP/...")
  // starts the block over: an interim answer (1xx) is followed by the final one. Lines after the
  // end of the block (a chunked body's trailer) change nothing.
  void line(std::string_view l);
  // Every line of a block given as one text, lines ended by CR LF or LF.
  void block(std::string_view text);

 private:
  int64_t announced_ = -1;  // Content-Length as sent
  bool coded_ = false;      // a Transfer-Encoding field was seen
};

// A Content-Length field's value as a length: decimal digits with optional white space around
// them (a list of equal values, "5, 5", counts as one). -1 when it is not one; -2 when it is a
// number too large for int64_t.
int64_t contentLength(std::string_view v);
