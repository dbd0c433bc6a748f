// Slot markers: random texts that stand in for Slots while a rich message is
// formatted and that are cut out again afterwards.
//
// A marker is "__DRAVO_SLOT_", 32 lowercase hex digits of 16 random bytes,
// "_", the 64 hex digits of the SHA-256 of the Slot name, and "__": 112
// ASCII characters in all. It passes the SLOT function unchanged, so it
// reaches the formatted text byte for byte.
#ifndef DRAVO_CATALOG_SLOT_MARKERS_H_
#define DRAVO_CATALOG_SLOT_MARKERS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace dravo::i18n {

inline constexpr std::size_t kSlotMarkerSize = 112;
inline constexpr std::string_view kSlotMarkerPrefix = "__DRAVO_SLOT_";

// Fills the bytes with randomness, or fails with a description.
using RandomSource = std::function<std::expected<void, std::string>(std::span<uint8_t>)>;

// The operating system's random source: blocks until it is ready, continues
// after short reads and retries interrupted calls. Reads ahead into a pool
// of the calling thread, which a fork empties.
std::expected<void, std::string> os_random_bytes(std::span<uint8_t> out);

std::string make_slot_marker(const std::array<uint8_t, 16>& random, std::string_view slot_name);
// The same from the 64 hexadecimal digits of the SHA-256 of the Slot name.
std::string make_slot_marker_from_digest(const std::array<uint8_t, 16>& random,
                                         std::string_view name_digest);
// The same written in place, for a digest of 64 digits: a call that draws
// markers takes no memory for them.
void write_slot_marker(std::span<char, kSlotMarkerSize> out, const std::array<uint8_t, 16>& random,
                       std::string_view name_digest);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_SLOT_MARKERS_H_
