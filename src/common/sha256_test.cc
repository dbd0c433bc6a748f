/*
 * Checks SHA-256 against fixed expected digests. It also checks that digesting a list of parts
 * equals digesting their concatenation, and that threads digesting at once on their own contexts
 * get the same results as one thread alone.
 */
#include "common/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace dravo {
namespace {

TEST(Sha256Test, KnownDigests) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A million bytes spans many internal blocks, unlike the two short inputs.
  const std::string million(1000000, 'a');
  EXPECT_EQ(sha256_hex(million), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Parts digest as their joined bytes, however they are cut, on one context
// after another digest.
TEST(Sha256Test, PartsAreTheirJoinedBytes) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  // The 43-byte text is cut at 0, 7, ..., 42. The empty middle part checks that an empty part adds
  // nothing to the digest.
  for (size_t cut = 0; cut <= text.size(); cut += 7) {
    const std::string_view view = text;
    const std::string_view parts[] = {view.substr(0, cut), "", view.substr(cut)};
    EXPECT_EQ(sha256_hex(parts), sha256_hex(text));
    EXPECT_EQ(sha256(parts), sha256(text));
  }
  // An empty list of parts digests like the empty string.
  EXPECT_EQ(sha256_hex(std::span<const std::string_view>()), sha256_hex(""));
}

// Each thread digests with its own context: threads at once give the
// digests one thread gives.
TEST(Sha256Test, ThreadsDigestAlike) {
  std::vector<std::string> texts;
  // The texts are 0, 37, ..., 2331 bytes long, each repeating one letter.
  for (int i = 0; i < 64; ++i) texts.push_back(std::string(i * 37, static_cast<char>('a' + i % 26)));
  std::vector<std::string> alone;
  for (const std::string& text : texts) alone.push_back(sha256_hex(text));
  std::vector<std::vector<std::string>> seen(4);
  std::vector<std::thread> threads;
  for (auto& digests : seen) {
    threads.emplace_back([&texts, &digests] {
      for (int round = 0; round < 50; ++round)
        for (const std::string& text : texts) digests.push_back(sha256_hex(text));
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Each thread pushed the 64 digests in order 50 times, so entry i belongs to text i % 64.
  for (const auto& digests : seen)
    for (size_t i = 0; i < digests.size(); ++i) ASSERT_EQ(digests[i], alone[i % texts.size()]);
}

}  // namespace
}  // namespace dravo
