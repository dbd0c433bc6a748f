#include "catalog/slot_markers.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "common/sha256.h"

namespace dravo::i18n {
namespace {

void append_hex(std::string& out, std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (uint8_t byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
}

}  // namespace

std::expected<void, std::string> os_random_bytes(std::span<uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

std::string make_slot_marker(const std::array<uint8_t, 16>& random, std::string_view slot_name) {
  std::string marker = "__DRAVO_SLOT_";
  marker.reserve(kSlotMarkerSize);
  append_hex(marker, random);
  marker += '_';
  marker += sha256_hex(slot_name);
  marker += "__";
  return marker;
}

}  // namespace dravo::i18n
