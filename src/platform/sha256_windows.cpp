// SHA-256 through CNG (bcrypt.dll, a part of every Windows since Vista): the provider and the
// hash object are owned by the hash and released with it.
#include "platform/sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>

namespace {

Error cngErr(const char* op, NTSTATUS st) { return Error(strf("sha256: %s failed (status 0x%08lx)", op, (unsigned long)st)); }

}  // namespace

struct Sha256::State {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ended = false;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (hash) BCryptDestroyHash(hash);
    if (alg) BCryptCloseAlgorithmProvider(alg, 0);
  }
};

Sha256::Sha256() : s_(std::make_unique<State>()) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

Result<Sha256> Sha256::begin() {
  Sha256 h;
  NTSTATUS st = BCryptOpenAlgorithmProvider(&h.s_->alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!BCRYPT_SUCCESS(st)) {
    h.s_->alg = nullptr;
    return cngErr("BCryptOpenAlgorithmProvider", st);
  }
  // No object buffer: CNG allocates the hash object itself (Windows 7 and later).
  st = BCryptCreateHash(h.s_->alg, &h.s_->hash, nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(st)) {
    h.s_->hash = nullptr;
    return cngErr("BCryptCreateHash", st);
  }
  return h;
}

Error Sha256::add(const void* data, size_t n) {
  if (!s_ || s_->ended) return Error("sha256: data added after the digest was taken");
  auto p = static_cast<const UCHAR*>(data);
  // BCryptHashData takes a ULONG count: larger pieces go in several calls.
  do {
    ULONG chunk = ULONG(std::min<size_t>(n, 1u << 30));
    NTSTATUS st = BCryptHashData(s_->hash, const_cast<PUCHAR>(p), chunk, 0);
    if (!BCRYPT_SUCCESS(st)) return cngErr("BCryptHashData", st);
    p += chunk;
    n -= chunk;
  } while (n > 0);
  return {};
}

Result<Sha256Digest> Sha256::end() {
  if (!s_ || s_->ended) return Error("sha256: the digest was taken already");
  s_->ended = true;
  Sha256Digest d;
  NTSTATUS st = BCryptFinishHash(s_->hash, d.data(), ULONG(d.size()), 0);
  if (!BCRYPT_SUCCESS(st)) return cngErr("BCryptFinishHash", st);
  return d;
}
