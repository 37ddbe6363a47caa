// The system's SHA-256 (CNG on Windows, nettle elsewhere) against known digests: the standard's
// own examples, and inputs whose lengths sit around the 64-byte blocks and the 56-byte mark where
// the length no longer fits in the last block; the same digests whatever the pieces the bytes come
// in; and a finished hash that refuses more.
#include <gtest/gtest.h>

#include <string>

#include "platform/sha256.h"

namespace {

// n bytes of a pattern that repeats only every 256 bytes.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i++) s[i] = char((i * 31 + 7) & 0xff);
  return s;
}

std::string hashed(const std::string& bytes) {
  auto d = sha256Of(bytes);
  EXPECT_TRUE(d.ok()) << d.error().message();
  return d.ok() ? hexDigest(*d) : "";
}

struct Known {
  std::string bytes;
  const char* digest;
};

std::vector<Known> knownDigests() {
  std::vector<Known> k = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  const std::pair<size_t, const char*> sized[] = {
      {1, "ca358758f6d27e6cf45272937977a748fd88391db679ceda7dc7bf1f005ee879"},
      {55, "8aa994584139d128848eeebc4e815639ba5ab6e6e39574195a63ac4f14f7c43b"},
      {56, "ad574708f75c044c9b85de64cb568ee7711ff4f36448c6242f053ba8f6cc2b63"},
      {57, "5b46e502092be01b1100193e089fdda95638c12e19a1d24f308eb2c3d3ae849d"},
      {63, "280ed3e8ff1df845b2e7dfe6ac6cee817bef20e783cc65abc41b818b4d2fe076"},
      {64, "c6ab9724ade5b6a7a1edfffb12f3aa9181351355af8fd08c919952ad211339dd"},
      {65, "788367c73c7ddf4c53f65e68cc0d943e6227ab55b0e78ba63ace822b1c6301c0"},
      {111, "dd1413178fb627f9abbc041ffe39c44aa7aaa0e2e6d2ca5c4528ac7073a2da45"},
      {112, "a65c92dac124062d0ab951a42773cb04fc98d1d4bf8897b176f8cff3509d379e"},
      {119, "3d610547d68216dedf7435a4fb6260353911f6b3fd3f18805ddb8be285d726fe"},
      {120, "1f80156a804cb7862ad113e8200e9d74499723e7c7854d5f48776d3148e09656"},
      {127, "192409cd280e14b743642ad1343fbd3e82d9305de72c078117745a679210cc3d"},
      {128, "cc548ca2dec1f6fe4f58b2e27aa9c7521607df1130d140b55a4dad0665302356"},
      {129, "81e89a7b2911aaa7795f9e3d4910cb47d6cd2b00d83b8399481527261a1a7519"},
      {1000, "5097e7d587352f5097062ae679f37bda5802d9f875aba14c8cb4d1a188ada179"},
      {65537, "74f3260f4a9adaf7271c910ba2d111dbae7a176afb487e1b7f655897eadf1093"},
  };
  for (auto [n, d] : sized) k.push_back({pattern(n), d});
  return k;
}

TEST(Sha256, KnownDigests) {
  for (const Known& k : knownDigests()) EXPECT_EQ(hashed(k.bytes), k.digest) << k.bytes.size() << " bytes";
}

// The bytes in pieces of one size after another, none of them a block: the digest of the whole.
TEST(Sha256, PiecesMakeTheSameDigest) {
  for (const Known& k : knownDigests()) {
    for (size_t piece : {size_t(1), size_t(3), size_t(55), size_t(63), size_t(64), size_t(65), size_t(4097)}) {
      auto h = Sha256::begin();
      ASSERT_TRUE(h.ok()) << h.error().message();
      ASSERT_FALSE(h->add(nullptr, 0));
      for (size_t at = 0; at < k.bytes.size(); at += piece) {
        size_t n = std::min(piece, k.bytes.size() - at);
        ASSERT_FALSE(h->add(k.bytes.data() + at, n));
      }
      auto d = h->end();
      ASSERT_TRUE(d.ok()) << d.error().message();
      EXPECT_EQ(hexDigest(*d), k.digest) << k.bytes.size() << " bytes in pieces of " << piece;
    }
  }
}

// Once the digest is taken the hash takes nothing more; a moved hash carries on where it was.
TEST(Sha256, EndedHashRefusesMoreAndMovesCarryOn) {
  auto h = Sha256::begin();
  ASSERT_TRUE(h.ok());
  ASSERT_FALSE(h->add("a", 1));
  Sha256 moved = std::move(*h);
  ASSERT_FALSE(moved.add("bc", 2));
  auto d = moved.end();
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(hexDigest(*d), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(moved.add("x", 1));
  EXPECT_FALSE(moved.end().ok());
}

}  // namespace
