// A failed download's reason says whose fault it was and what to do: the code host's answers by
// their status, this computer's own failures by the system's words, and the network's failures
// with the advice to check the connection.
#include <gtest/gtest.h>

#include "app/reason.h"

TEST(DownloadReason, ByWhatFailed) {
  const Source tarnwick{"brenvik/tarnwick", "main", "tarnwick"};
  using K = FetchFault::Kind;
  auto status = [](int code, std::optional<int64_t> in = std::nullopt) {
    FetchFault f;
    f.kind = K::Status;
    f.status = code;
    f.retryIn = in;
    return f;
  };
  auto local = [](K kind, const char* words) {
    FetchFault f;
    f.kind = kind;
    f.cause = words;
    return f;
  };
  const std::string refusing = "The code host is refusing downloads from this address for now (HTTP ";
  const struct {
    const char* name;
    FetchFault fault;
    std::string want;
  } cases[] = {
      {"not there", status(404), "The code host has no brenvik/tarnwick at main (HTTP 404)."},
      {"too many requests, 12 minutes", status(429, 720), refusing + "429). Try again in 12 minutes."},
      {"a part of a minute counts whole", status(429, 661), refusing + "429). Try again in 12 minutes."},
      {"forbidden, under a minute", status(403, 1), refusing + "403). Try again in 1 minute."},
      {"exactly one minute", status(403, 60), refusing + "403). Try again in 1 minute."},
      {"just over one minute", status(403, 61), refusing + "403). Try again in 2 minutes."},
      {"no time given", status(429), refusing + "429). Try again later."},
      {"a time already past", status(429, 0), refusing + "429). Try again later."},
      {"another status", status(503), "The code host answered HTTP 503 for brenvik/tarnwick. Try again later."},
      {"a redirect left over", status(304), "The code host answered HTTP 304 for brenvik/tarnwick. Try again later."},
      {"a full disk", local(K::Write, "No space left on device"),
       "Could not write the download of brenvik/tarnwick: No space left on device."},
      {"Windows words end with a full stop", local(K::Write, "There is not enough space on the disk."),
       "Could not write the download of brenvik/tarnwick: There is not enough space on the disk."},
      {"no HTTP library", local(K::NoClient, "the HTTP client library libcurl is not installed"),
       "Could not download brenvik/tarnwick: the HTTP client library libcurl is not installed."},
      {"no answer", FetchFault{}, "Could not download brenvik/tarnwick. Check the internet connection and try again."},
  };
  for (const auto& c : cases) EXPECT_EQ(downloadReason(tarnwick, c.fault), c.want) << c.name;
}
