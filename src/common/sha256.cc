#include "common/sha256.h"

#include <openssl/evp.h>

#include <new>

namespace dravo {

namespace {

// The digest's implementation, fetched once: handing EVP_Digest the built-in
// EVP_sha256() makes it look the implementation up again on every call,
// which costs more than hashing a short text. A fetched EVP_MD is immutable
// and may be used from several threads.
const EVP_MD* sha256_method() {
  static const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return fetched ? fetched : EVP_sha256();
}

// A digest context of the calling thread, made on its first digest and
// used for every later one: a context made per digest costs OpenSSL a few
// allocations, which a compile that digests every id pays many times over.
EVP_MD_CTX* thread_context() {
  struct Owned {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~Owned() { EVP_MD_CTX_free(context); }
  };
  thread_local Owned owned;
  return owned.context;
}

// The digest of the bytes of `parts` joined. The context fails only when
// it cannot be allocated, which is the same condition as any other
// allocation failure.
std::array<uint8_t, 32> digest_of(std::span<const std::string_view> parts) {
  std::array<uint8_t, 32> digest{};
  unsigned int length = 0;
  EVP_MD_CTX* context = thread_context();
  bool ok = context && EVP_DigestInit_ex(context, sha256_method(), nullptr) == 1;
  for (std::string_view part : parts)
    ok = ok && EVP_DigestUpdate(context, part.data(), part.size()) == 1;
  ok = ok && EVP_DigestFinal_ex(context, digest.data(), &length) == 1;
  if (!ok) throw std::bad_alloc();
  return digest;
}

}  // namespace

std::array<uint8_t, 32> sha256(std::string_view bytes) { return digest_of({&bytes, 1}); }

std::array<uint8_t, 32> sha256(std::span<const std::string_view> parts) { return digest_of(parts); }

namespace {

std::string hex_digits(const std::array<uint8_t, 32>& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(64);
  for (uint8_t b : digest) {
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 0xF]);
  }
  return hex;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) { return hex_digits(sha256(bytes)); }

std::string sha256_hex(std::span<const std::string_view> parts) { return hex_digits(digest_of(parts)); }

}  // namespace dravo
