#include "catalog/slot_markers.h"

#include <pthread.h>
#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "common/sha256.h"

namespace dravo::i18n {
namespace {

void write_hex(char* digits, std::span<const uint8_t, 16> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    digits[2 * i] = kDigits[bytes[i] >> 4];
    digits[2 * i + 1] = kDigits[bytes[i] & 15];
  }
}

void append_hex(std::string& out, std::span<const uint8_t, 16> bytes) {
  char digits[32];
  write_hex(digits, bytes);
  out.append(digits, sizeof digits);
}

std::expected<void, std::string> read_os_random(std::span<uint8_t> out) {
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

// Bytes read from the operating system ahead of use, one pool per thread:
// one read serves many markers, where a read per marker costs more than the
// rest of a rich resolution. Bytes handed out are erased. A forked child
// starts with an empty pool, so it never hands out its parent's bytes.
struct RandomPool {
  std::array<uint8_t, 4096> bytes{};
  std::size_t next = bytes.size();  // everything before it is handed out
  unsigned generation = 0;
};

std::atomic<unsigned> fork_generation{0};
thread_local RandomPool pool;

void note_fork() { fork_generation.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

std::expected<void, std::string> os_random_bytes(std::span<uint8_t> out) {
  static std::once_flag registered;
  std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, note_fork); });
  if (out.size() > pool.bytes.size()) return read_os_random(out);
  const unsigned generation = fork_generation.load(std::memory_order_relaxed);
  if (pool.generation != generation) {
    pool.next = pool.bytes.size();
    pool.generation = generation;
  }
  if (pool.bytes.size() - pool.next < out.size()) {
    if (auto filled = read_os_random(pool.bytes); !filled) return filled;
    pool.next = 0;
  }
  std::memcpy(out.data(), pool.bytes.data() + pool.next, out.size());
  std::memset(pool.bytes.data() + pool.next, 0, out.size());
  pool.next += out.size();
  return {};
}

std::string make_slot_marker(const std::array<uint8_t, 16>& random, std::string_view slot_name) {
  return make_slot_marker_from_digest(random, sha256_hex(slot_name));
}

std::string make_slot_marker_from_digest(const std::array<uint8_t, 16>& random,
                                         std::string_view name_digest) {
  std::string marker;
  marker.reserve(kSlotMarkerSize);
  marker += kSlotMarkerPrefix;
  append_hex(marker, random);
  marker += '_';
  marker += name_digest;
  marker += "__";
  return marker;
}

void write_slot_marker(std::span<char, kSlotMarkerSize> out, const std::array<uint8_t, 16>& random,
                       std::string_view name_digest) {
  constexpr std::size_t kDigestDigits = 64;
  static_assert(kSlotMarkerPrefix.size() + 32 + 1 + kDigestDigits + 2 == kSlotMarkerSize);
  char* at = out.data();
  at = std::copy(kSlotMarkerPrefix.begin(), kSlotMarkerPrefix.end(), at);
  write_hex(at, random);
  at += 32;
  *at++ = '_';
  at = std::copy_n(name_digest.begin(), std::min(name_digest.size(), kDigestDigits), at);
  std::fill(at, out.data() + kSlotMarkerSize - 2, '0');  // never reached: digests have 64 digits
  out[kSlotMarkerSize - 2] = '_';
  out[kSlotMarkerSize - 1] = '_';
}

}  // namespace dravo::i18n
