// SHA-256 content digests.
#ifndef DRAVO_COMMON_SHA256_H_
#define DRAVO_COMMON_SHA256_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dravo {

// The 32-byte SHA-256 digest of `bytes`. Each thread digests with a context
// of its own, made once, so a digest allocates nothing.
std::array<uint8_t, 32> sha256(std::string_view bytes);

// The same for the bytes of `parts` joined, without joining them.
std::array<uint8_t, 32> sha256(std::span<const std::string_view> parts);

// The digest written as 64 lowercase hexadecimal digits, two per byte, most
// significant nibble first: the form of every revision and content address.
std::string sha256_hex(std::string_view bytes);

// The same for the bytes of `parts` joined, without joining them.
std::string sha256_hex(std::span<const std::string_view> parts);

}  // namespace dravo

#endif  // DRAVO_COMMON_SHA256_H_
