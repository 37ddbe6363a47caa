// Retry-After, X-RateLimit-Reset and HTTP dates.
#include "core/retry.h"

#include <array>

namespace {

// A value the host may pad with blanks.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// A whole number of at most 15 digits (beyond any wait a host means, and far from overflowing).
std::optional<int64_t> whole(std::string_view s) {
  if (s.empty() || s.size() > 15) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    if (!digit(c)) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Reads exactly n digits at s[at]; advances at.
std::optional<int> digits(std::string_view s, size_t& at, size_t n) {
  if (at + n > s.size()) return std::nullopt;
  int v = 0;
  for (size_t i = 0; i < n; i++) {
    if (!digit(s[at + i])) return std::nullopt;
    v = v * 10 + (s[at + i] - '0');
  }
  at += n;
  return v;
}

bool take(std::string_view s, size_t& at, std::string_view what) {
  if (s.substr(at, what.size()) != what) return false;
  at += what.size();
  return true;
}

constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> days = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> longDays = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                                      "Friday", "Saturday", "Sunday"};

std::optional<int> month(std::string_view s, size_t& at) {
  for (size_t i = 0; i < months.size(); i++)
    if (take(s, at, months[i])) return int(i) + 1;
  return std::nullopt;
}

// "hh:mm:ss" into seconds of the day.
std::optional<int> clock(std::string_view s, size_t& at) {
  auto h = digits(s, at, 2);
  if (!h || !take(s, at, ":")) return std::nullopt;
  auto m = digits(s, at, 2);
  if (!m || !take(s, at, ":")) return std::nullopt;
  auto sec = digits(s, at, 2);
  // 60 is a leap second, which the forms allow.
  if (!sec || *h > 23 || *m > 59 || *sec > 60) return std::nullopt;
  return *h * 3600 + *m * 60 + *sec;
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
int64_t daysFrom(int64_t y, int m, int d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::optional<int64_t> when(int64_t y, int m, int d, int secs) {
  static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int most = lengths[m - 1] + (m == 2 && leap(y) ? 1 : 0);
  if (d < 1 || d > most) return std::nullopt;
  return daysFrom(y, m, d) * 86400 + secs;
}

// The day name that opens every form, and what follows it; false when there is none.
bool dayName(std::string_view s, size_t& at, bool full) {
  for (size_t i = 0; i < days.size(); i++)
    if (full ? take(s, at, longDays[i]) : take(s, at, days[i])) return true;
  return false;
}

}  // namespace

std::optional<int64_t> httpDate(std::string_view s) {
  s = trim(s);
  // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT".
  {
    size_t at = 0;
    if (dayName(s, at, false) && take(s, at, ", ")) {
      auto d = digits(s, at, 2);
      if (!d || !take(s, at, " ")) return std::nullopt;
      auto m = month(s, at);
      if (!m || !take(s, at, " ")) return std::nullopt;
      auto y = digits(s, at, 4);
      if (!y || !take(s, at, " ")) return std::nullopt;
      auto t = clock(s, at);
      if (!t || !take(s, at, " GMT") || at != s.size()) return std::nullopt;
      return when(*y, *m, *d, *t);
    }
  }
  // rfc850-date: "Sunday, 06-Nov-94 08:49:37 GMT"; a two-digit year from 70 on is of the 1900s.
  {
    size_t at = 0;
    if (dayName(s, at, true) && take(s, at, ", ")) {
      auto d = digits(s, at, 2);
      if (!d || !take(s, at, "-")) return std::nullopt;
      auto m = month(s, at);
      if (!m || !take(s, at, "-")) return std::nullopt;
      auto y = digits(s, at, 2);
      if (!y || !take(s, at, " ")) return std::nullopt;
      auto t = clock(s, at);
      if (!t || !take(s, at, " GMT") || at != s.size()) return std::nullopt;
      return when(*y < 70 ? 2000 + *y : 1900 + *y, *m, *d, *t);
    }
  }
  // asctime-date: "Sun Nov  6 08:49:37 1994" (a day below 10 after a blank).
  {
    size_t at = 0;
    if (dayName(s, at, false) && take(s, at, " ")) {
      auto m = month(s, at);
      if (!m || !take(s, at, " ")) return std::nullopt;
      std::optional<int> d;
      if (at < s.size() && s[at] == ' ') {
        at++;
        d = digits(s, at, 1);
      } else {
        d = digits(s, at, 2);
      }
      if (!d || !take(s, at, " ")) return std::nullopt;
      auto t = clock(s, at);
      if (!t || !take(s, at, " ")) return std::nullopt;
      auto y = digits(s, at, 4);
      if (!y || at != s.size()) return std::nullopt;
      return when(*y, *m, *d, *t);
    }
  }
  return std::nullopt;
}

std::optional<int64_t> retryIn(std::string_view retryAfter, std::string_view rateReset, std::string_view date,
                               int64_t now) {
  auto positive = [](int64_t v) { return v < 0 ? int64_t(0) : v; };
  int64_t base = httpDate(date).value_or(now);
  retryAfter = trim(retryAfter);
  if (auto secs = whole(retryAfter)) return *secs;
  if (auto at = httpDate(retryAfter)) return positive(*at - base);
  if (auto reset = whole(trim(rateReset))) return positive(*reset - base);
  return std::nullopt;
}
