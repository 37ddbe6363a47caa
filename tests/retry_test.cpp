// When a refusing code host takes requests again: the three forms of an HTTP date, and the
// headers in their order, measured against the answer's own Date.
#include <gtest/gtest.h>

#include "core/retry.h"

// 1994-11-06 08:49:37 UTC, the example of the HTTP standard.
constexpr int64_t example = 784111777;

TEST(HttpDate, TheThreeFormsAndWhatIsNotADate) {
  const struct {
    const char* text;
    std::optional<int64_t> want;
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", example},
      {"Sunday, 06-Nov-94 08:49:37 GMT", example},
      {"Sun Nov  6 08:49:37 1994", example},
      {"  Sun, 06 Nov 1994 08:49:37 GMT \r\n", example},  // blanks around the value
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Tue, 29 Feb 2028 23:59:60 GMT", 1835481600},  // a leap day, and a leap second
      {"Wed, 01 Jan 2025 10:00:00 GMT", 1735725600},
      {"Saturday, 01-Jan-00 00:00:00 GMT", 946684800},  // two digits below 70: the 2000s
      {"Fri Dec 31 23:59:59 1999", 946684799},
      {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},  // only GMT
      {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},   // the day takes two digits
      {"Sun, 31 Nov 1994 08:49:37 GMT", std::nullopt},  // no such day
      {"Sun, 29 Feb 2100 08:49:37 GMT", std::nullopt},  // not a leap year
      {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
      {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 GMT trailing", std::nullopt},
      {"Sun, 06 Nov 1994 08:49", std::nullopt},  // cut short
      {"Funday, 06-Nov-94 08:49:37 GMT", std::nullopt},
      {"120", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(httpDate(c.text), c.want) << c.text;
}

TEST(RetryIn, HeadersInTheirOrderAgainstTheAnswersDate) {
  const std::string date = "Sun, 06 Nov 1994 08:49:37 GMT";
  const int64_t later = example + 5000;  // this computer's clock, running ahead
  const struct {
    const char* name;
    std::string retryAfter, reset, date;
    std::optional<int64_t> want;
  } cases[] = {
      {"seconds", "720", "", date, 720},
      {"seconds, padded", " 90 ", "", "", 90},
      {"zero", "0", "", date, 0},
      {"an HTTP date, against the answer's Date", "Sun, 06 Nov 1994 09:01:37 GMT", "", date, 720},
      {"an HTTP date past by this clock, without a Date", "Sun, 06 Nov 1994 09:01:37 GMT", "", "", 0},
      {"a date already past", "Sun, 06 Nov 1994 08:00:00 GMT", "", date, 0},
      {"the rate limit's reset", "", std::to_string(example + 61), date, 61},
      {"Retry-After before the reset", "30", std::to_string(example + 6000), date, 30},
      {"a reset without a Date, against this clock", "", std::to_string(later + 120), "", 120},
      {"a Date that is not one counts as none", "", std::to_string(later + 120), "yesterday", 120},
      {"neither", "", "", date, std::nullopt},
      {"a Retry-After that is neither form", "soon", "", date, std::nullopt},
      {"a negative count", "-5", "", date, std::nullopt},
      {"a count too long to mean anything", "9999999999999999999999", "", date, std::nullopt},
      {"an unreadable Retry-After leaves the reset", "soon", std::to_string(example + 300), date, 300},
  };
  for (const auto& c : cases)
    EXPECT_EQ(retryIn(c.retryAfter, c.reset, c.date, later), c.want) << c.name;
}
