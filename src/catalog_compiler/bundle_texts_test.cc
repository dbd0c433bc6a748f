#include "catalog_compiler/bundle_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace dravo::i18n {
namespace {

LinkedLocale::Line line(std::string bundle, std::string id, std::string text, bool term = false) {
  return LinkedLocale::Line{std::move(bundle), std::move(id),
                            std::make_shared<const std::string>(std::move(text)), term};
}

TEST(BundleTextsTest, JoinsEachBundleInIdOrderAndPlacesEveryLine) {
  BundleTexts texts;
  const auto b = line("de", "dravo-b", "dravo-b = B\n");
  const auto a = line("de", "dravo-a", "dravo-a = A\n");
  const auto e = line("en", "dravo-a", "dravo-a = E\n");
  for (const auto* one : {&b, &a, &e}) ASSERT_TRUE(texts.enter(*one, &one->line).has_value());
  // The same line again is the same entry.
  ASSERT_EQ(*texts.enter(b), texts.find("de", "dravo-b"));
  const StringMap artifacts = texts.artifacts();
  EXPECT_EQ(artifacts.at("de"), "dravo-a = A\ndravo-b = B\n");
  EXPECT_EQ(artifacts.at("en"), "dravo-a = E\n");
  EXPECT_EQ(texts.find("de", "dravo-b")->offset, 12u);
  // Ranks run over every bundle, in (bundle, id) order.
  EXPECT_EQ(texts.find("de", "dravo-a")->rank, 0u);
  EXPECT_EQ(texts.find("de", "dravo-b")->rank, 1u);
  EXPECT_EQ(texts.find("en", "dravo-a")->rank, 2u);
  EXPECT_EQ(texts.find("fr", "dravo-a"), nullptr);
  EXPECT_EQ(texts.ordered("de").front().first, "dravo-a");
}

// Thousands of lines entered in a shuffled order into two bundles: each is
// found under its bundle and id and nowhere else, where the joined text
// holds it, and the entries of a bundle are ranked in id order.
TEST(BundleTextsTest, FindsEveryLineOfLargeBundles) {
  constexpr size_t kLines = 3000;
  std::vector<LinkedLocale::Line> lines;
  for (std::string bundle : {"de", "en"}) {
    for (size_t i = 0; i < kLines; ++i) {
      const std::string id = "dravo-" + std::to_string(i);
      lines.push_back(line(bundle, id, id + " = " + bundle + "\n"));
    }
  }
  std::shuffle(lines.begin(), lines.end(), std::mt19937(66));
  BundleTexts texts;
  for (const auto& one : lines) ASSERT_TRUE(texts.enter(one, &one.line).has_value());
  const StringMap artifacts = texts.artifacts();
  for (const auto& one : lines) {
    const BundleLine* found = texts.find(one.bundle_locale, one.internal_id);
    ASSERT_NE(found, nullptr) << one.internal_id;
    EXPECT_EQ(found->line, *one.line);
    EXPECT_EQ(artifacts.at(one.bundle_locale).substr(found->offset, found->line.size()), *one.line);
  }
  for (std::string_view absent : {"dravo-3000", "dravo-", "dravo-01", ""})
    EXPECT_EQ(texts.find("de", absent), nullptr) << absent;
  EXPECT_EQ(texts.find("fr", "dravo-1"), nullptr);
  const BundleTexts::Ordered& ordered = texts.ordered("en");
  ASSERT_EQ(ordered.size(), kLines);
  for (size_t i = 0; i < ordered.size(); ++i) {
    EXPECT_EQ(ordered[i].second->rank, kLines + i);
    if (i > 0) {
      EXPECT_LT(ordered[i - 1].first, ordered[i].first);
    }
  }
}

// The entries of a bundle come out in byte order of their ids whatever
// the ids share: a long common head, bytes that tie past the head, ids
// that are heads of others, NUL bytes and ids shorter than the rest.
TEST(BundleTextsTest, OrdersIdsByTheirBytesWhateverTheyShare) {
  std::mt19937 random(68);
  for (int round = 0; round < 200; ++round) {
    const std::string head(random() % 12, 'h');
    const std::string alphabet = round % 2 ? std::string("ab\0", 3) : "0123456789abcdef";
    const size_t tail = 1 + random() % 14;
    std::vector<LinkedLocale::Line> lines;
    std::set<std::string> ids;
    for (size_t i = 0, count = 1 + random() % 40; i < count; ++i) {
      std::string id = head;
      for (size_t k = 0, length = random() % (tail + 1); k < length; ++k)
        id.push_back(alphabet[random() % alphabet.size()]);
      if (ids.insert(id).second) lines.push_back(line("de", id, id + " = x\n"));
    }
    BundleTexts texts;
    for (const auto& one : lines) ASSERT_TRUE(texts.enter(one, &one.line).has_value());
    texts.artifacts();
    const BundleTexts::Ordered& ordered = texts.ordered("de");
    ASSERT_EQ(ordered.size(), ids.size());
    auto expected = ids.begin();
    for (const auto& [id, entry] : ordered) {
      EXPECT_EQ(id, *expected++) << "round " << round;
      EXPECT_EQ(entry->line.substr(0, id.size()), id);
    }
  }
}

TEST(BundleTextsTest, ADifferentLineUnderOneIdIsACollision) {
  struct Case {
    bool term;
    std::string message;
  };
  for (const Case& c : {Case{false, "internal ID \"x\" identifies different messages"},
                        Case{true, "internal term ID \"x\" identifies different terms"}}) {
    BundleTexts texts;
    const auto first = line("de", "x", "x = 1\n", c.term);
    ASSERT_TRUE(texts.enter(first).has_value());
    auto second = texts.enter(line("de", "x", "x = 2\n", c.term));
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().code, "I18N_INTERNAL_ID_COLLISION");
    EXPECT_EQ(second.error().message, c.message);
  }
}

TEST(BundleTextsTest, WaitingLinesMeetTheFirstLineEnteredIntoTheirBundle) {
  // A replayed line waits while its bundle has no line; the next line
  // entered into the bundle meets it, as it would have met it in place.
  BundleTexts texts;
  const auto replayed = line("de", "x", "x = replayed\n");
  ASSERT_TRUE(texts.wait_or_enter(replayed).has_value());
  EXPECT_EQ(texts.find("de", "x"), nullptr);
  auto linked = texts.enter(line("de", "x", "x = linked now\n"));
  ASSERT_FALSE(linked.has_value());
  EXPECT_EQ(linked.error().code, "I18N_INTERNAL_ID_COLLISION");
}

TEST(BundleTextsTest, ALeftOutBundleKeepsItsEarlierTextAndOthersSettle) {
  BundleTexts texts;
  const auto waiting_de = line("de", "x", "x = new\n");
  const auto waiting_fr = line("fr", "y", "y = Y\n");
  ASSERT_TRUE(texts.wait_or_enter(waiting_de).has_value());
  ASSERT_TRUE(texts.wait_or_enter(waiting_fr).has_value());
  const std::set<std::string, std::less<>> left_out{"de"};
  texts.leave_out(&left_out);
  const StringMap earlier{{"de", "x = old\n"}, {"fr", "y = old\n"}};
  ASSERT_TRUE(texts.settle(&earlier).has_value());
  const StringMap artifacts = texts.artifacts(&earlier);
  EXPECT_EQ(artifacts.at("de"), "x = old\n");  // still waiting: copied from before
  EXPECT_EQ(artifacts.at("fr"), "y = Y\n");    // not left out: its lines entered
  EXPECT_TRUE(texts.is_left_out("de"));
  EXPECT_FALSE(texts.is_left_out("fr"));
}

}  // namespace
}  // namespace dravo::i18n
