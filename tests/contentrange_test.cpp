// Reading a Content-Range value, as a resumed download checks the part an answer carries.
#include <gtest/gtest.h>

#include "platform/http_head.h"

TEST(ContentRange, Forms) {
  const struct {
    const char* value;
    bool ok;
    int64_t first, last, complete;
  } cases[] = {
      {"bytes 100-199/200", true, 100, 199, 200},
      {"bytes 0-0/1", true, 0, 0, 1},
      {"bytes 100-199/*", true, 100, 199, -1},
      {"bytes */200", true, -1, -1, 200},
      {"  bytes 5-9/10 ", true, 5, 9, 10},
      {"Bytes 5-9/10", true, 5, 9, 10},
      {"bytes */*", false, 0, 0, 0},
      {"bytes 100-199/199", false, 0, 0, 0},  // the last byte past the end
      {"bytes 200-199/300", false, 0, 0, 0},  // backwards
      {"bytes 100-/200", false, 0, 0, 0},
      {"bytes -199/200", false, 0, 0, 0},
      {"bytes 1 - 2/3", false, 0, 0, 0},
      {"bytes +1-2/3", false, 0, 0, 0},
      {"items 1-2/3", false, 0, 0, 0},
      {"bytes1-2/3", false, 0, 0, 0},
      {"bytes 1-2", false, 0, 0, 0},
      {"bytes 1-99999999999999999999/*", false, 0, 0, 0},
      {"bytes 0-9223372036854775806/9223372036854775807", true, 0, 9223372036854775806, 9223372036854775807},
      {"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto r = contentRange(c.value);
    ASSERT_EQ(r.has_value(), c.ok);
    if (!r) continue;
    EXPECT_EQ(r->first, c.first);
    EXPECT_EQ(r->last, c.last);
    EXPECT_EQ(r->complete, c.complete);
    EXPECT_EQ(r->unserved(), c.first < 0);
  }
}

TEST(ContentRange, FieldsOfAResumedAnswer) {
  HttpHead h;
  h.block("HTTP/1.1 206 Partial Content\r\nETag: \"abc\"\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
          "content-range: bytes 10-19/20\r\nContent-Length: 10\r\n\r\n");
  EXPECT_EQ(h.status, 206);
  EXPECT_EQ(h.etag, "\"abc\"");
  EXPECT_EQ(h.lastModified, "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(h.contentRange, "bytes 10-19/20");
  EXPECT_EQ(h.length, 10);
}
