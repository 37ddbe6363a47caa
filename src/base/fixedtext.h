// Text built in a buffer of fixed size: no allocation, no lock, no locale. For the crash guard's
// path after a native fault, which may strike inside the allocator or while a lock is held.
#pragma once

#include <cstddef>
#include <cstdint>

class FixedText {
 public:
  // Writes into buf, which holds cap bytes (the text and its terminating zero).
  FixedText(char* buf, size_t cap);
  FixedText(const FixedText&) = delete;
  FixedText& operator=(const FixedText&) = delete;

  // Each appends; what does not fit is dropped, and the text stays terminated.
  FixedText& add(const char* s);
  FixedText& add(const char* s, size_t n);
  // "0x" and lower-case hexadecimal digits, without leading zeros ("0x0" for zero).
  FixedText& hex(uint64_t v);
  // Decimal, with at least width digits (leading zeros).
  FixedText& dec(int64_t v, int width = 1);
  // Ends the text with a line feed, in place of its last byte when it is full.
  FixedText& endLine();
  void clear();

  const char* c_str() const { return buf_; }
  size_t size() const { return n_; }

 private:
  char* buf_;
  size_t cap_;
  size_t n_ = 0;
};

// The local time t (seconds since 1970, UTC) at offset seconds east of UTC, in RFC 3339 form with
// whole seconds, as rfc3339 writes it: "2024-05-01T13:04:05+02:00", "...Z" for UTC.
void addStamp(FixedText& out, int64_t t, long offset);
