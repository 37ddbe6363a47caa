// Reading an answer's header block, the same on every system: the status line and the fields the
// HTTP layer acts on (Location, Content-Length, Transfer-Encoding) or reports (Retry-After,
// X-RateLimit-Reset, Date, and for resuming a download ETag, Last-Modified, Content-Range). libcurl hands the lines over
// one by one (http_posix); WinHTTP gives the whole block as text (http_windows).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct HttpHead {
  int status = 0;
  std::string reason;    // the reason phrase; may be empty
  std::string location;  // the Location field; "" when absent
  // A refusal's hints of when to try again, as sent ("" when absent): Retry-After (seconds or an
  // HTTP date), X-RateLimit-Reset (Unix seconds), and the answer's Date to read them against.
  std::string retryAfter, rateReset, date;
  // What a download is resumed by, as sent ("" when absent): the validators ETag and
  // Last-Modified, and the Content-Range of a part (206) or of a range refused (416).
  std::string etag, lastModified, contentRange;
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

// A Content-Range field's value (RFC 9110): "bytes FIRST-LAST/COMPLETE" for the part of a
// representation that an answer carries, COMPLETE being "*" when the server does not know it; or
// "bytes */COMPLETE" for a range that the server cannot serve (416).
struct ContentRange {
  int64_t first = -1, last = -1;  // the bytes carried, both included; -1 in the unserved form
  int64_t complete = -1;          // the whole representation's length; -1 for "*"
  bool unserved() const { return first < 0; }
};
// The value read, or none when it is not one of the two forms: numbers that are not decimal or
// do not fit in 63 bits, a last byte before the first, a last byte at or past the complete
// length, or the unserved form without a length.
std::optional<ContentRange> contentRange(std::string_view v);
