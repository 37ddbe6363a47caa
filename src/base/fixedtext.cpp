// Fixed-buffer text and the time stamp of log lines, for the crash guard's fault path.
#include "base/fixedtext.h"

FixedText::FixedText(char* buf, size_t cap) : buf_(buf), cap_(cap) {
  if (cap_) buf_[0] = 0;
}

FixedText& FixedText::add(const char* s, size_t n) {
  if (!cap_) return *this;
  for (size_t i = 0; i < n && n_ + 1 < cap_; i++) buf_[n_++] = s[i];
  buf_[n_] = 0;
  return *this;
}

FixedText& FixedText::add(const char* s) {
  size_t n = 0;
  while (s && s[n]) n++;
  return add(s, n);
}

FixedText& FixedText::hex(uint64_t v) {
  char d[16];
  int n = 0;
  do {
    d[n++] = "0123456789abcdef"[v & 15];
    v >>= 4;
  } while (v);
  add("0x", 2);
  while (n) add(&d[--n], 1);
  return *this;
}

FixedText& FixedText::dec(int64_t v, int width) {
  // The magnitude as unsigned, so that the most negative value survives.
  uint64_t m = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
  char d[20];
  int n = 0;
  do {
    d[n++] = char('0' + m % 10);
    m /= 10;
  } while (m);
  if (v < 0) add("-", 1);
  for (int i = n; i < width; i++) add("0", 1);
  while (n) add(&d[--n], 1);
  return *this;
}

FixedText& FixedText::endLine() {
  if (!cap_) return *this;
  if (n_ > 0 && buf_[n_ - 1] == '\n') return *this;
  if (n_ + 1 >= cap_) {
    if (n_ == 0) return *this;  // a buffer of one byte holds only the terminator
    n_--;
  }
  buf_[n_++] = '\n';
  buf_[n_] = 0;
  return *this;
}

void FixedText::clear() {
  n_ = 0;
  if (cap_) buf_[0] = 0;
}

void addStamp(FixedText& out, int64_t t, long offset) {
  int64_t local = t + offset;
  int64_t days = local / 86400, secs = local % 86400;
  if (secs < 0) {
    secs += 86400;
    days--;
  }
  // Civil date from days since 1970-01-01 (proleptic Gregorian calendar, eras of 400 years).
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t day = doy - (153 * mp + 2) / 5 + 1;
  int64_t month = mp < 10 ? mp + 3 : mp - 9;
  int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  out.dec(year, 4).add("-").dec(month, 2).add("-").dec(day, 2).add("T");
  out.dec(secs / 3600, 2).add(":").dec(secs / 60 % 60, 2).add(":").dec(secs % 60, 2);
  if (offset == 0) {
    out.add("Z");
    return;
  }
  long a = offset < 0 ? -offset : offset;
  out.add(offset < 0 ? "-" : "+").dec(a / 3600, 2).add(":").dec(a / 60 % 60, 2);
}
