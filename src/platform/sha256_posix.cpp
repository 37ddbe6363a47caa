// SHA-256 through nettle: its fat build picks the processor's SHA extensions at run time, which
// makes hashing a game's files faster than reading them from most discs.
#include "platform/sha256.h"

#include <nettle/sha2.h>

struct Sha256::State {
  sha256_ctx ctx;
  bool ended = false;
};

Sha256::Sha256() : s_(std::make_unique<State>()) { sha256_init(&s_->ctx); }
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

Result<Sha256> Sha256::begin() { return Sha256(); }

Error Sha256::add(const void* data, size_t n) {
  if (!s_ || s_->ended) return Error("sha256: data added after the digest was taken");
  sha256_update(&s_->ctx, n, static_cast<const uint8_t*>(data));
  return {};
}

Result<Sha256Digest> Sha256::end() {
  if (!s_ || s_->ended) return Error("sha256: the digest was taken already");
  s_->ended = true;
  Sha256Digest d;
  sha256_digest(&s_->ctx, d.size(), d.data());
  return d;
}
