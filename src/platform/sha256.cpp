// What SHA-256 is the same for on every system: the hexadecimal form and the one-piece digest.
#include "platform/sha256.h"

std::string hexDigest(const Sha256Digest& d) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(d.size() * 2);
  for (uint8_t b : d) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

Result<Sha256Digest> sha256Of(std::string_view bytes) {
  auto h = Sha256::begin();
  if (!h.ok()) return h.error();
  if (Error e = h->add(bytes.data(), bytes.size())) return e;
  return h->end();
}
