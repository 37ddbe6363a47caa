// SHA-256 by the system's own implementation (CNG on Windows, nettle elsewhere), fed in pieces:
// the hash of a game file is taken while it is read, never by holding the file whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

using Sha256Digest = std::array<uint8_t, 32>;

// One hash under way; move-only, its system resources released by the destructor.
class Sha256 {
 public:
  // A new hash of no bytes yet; an error when the system's implementation cannot be had.
  static Result<Sha256> begin();

  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  ~Sha256();

  // Adds n bytes (any n, 0 included).
  Error add(const void* data, size_t n);
  // The digest of every byte added. The hash takes nothing more afterwards: a second call, or an
  // add after it, is an error.
  Result<Sha256Digest> end();

  struct State;

 private:
  Sha256();
  std::unique_ptr<State> s_;
};

// The digest in lower-case hexadecimal: 64 digits.
std::string hexDigest(const Sha256Digest& d);
// The digest of bytes, in one piece.
Result<Sha256Digest> sha256Of(std::string_view bytes);
