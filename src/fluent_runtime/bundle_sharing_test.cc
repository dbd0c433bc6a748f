// Bundles remade from others share their ids; each must still answer as a
// bundle of its own entries, whatever is done to the others afterwards.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fluent/parser.h"
#include "fluent_runtime/bundle.h"

namespace dravo::fluent_runtime {
namespace {

std::shared_ptr<const fluent::Resource> parsed(std::string_view source) {
  auto result = fluent::parse_resource(source);
  EXPECT_TRUE(result.errors.empty()) << source;
  return std::make_shared<const fluent::Resource>(std::move(result.resource));
}

// Every message's id -> its text as the bundle formats it, and every term's
// id -> its value's first text.
std::map<std::string, std::string> contents(const Bundle& bundle, int messages) {
  std::map<std::string, std::string> out;
  for (int i = 0; i < messages; ++i) {
    const std::string id = "m" + std::to_string(i);
    const fluent::Message* message = bundle.get_message(id);
    if (!message || !message->value) continue;
    std::vector<FormatError> errors;
    out[id] = bundle.format_pattern(*message->value, {}, errors);
  }
  if (const fluent::Term* term = bundle.get_term("t")) {
    std::vector<FormatError> errors;
    out["-t"] = bundle.format_pattern(term->value, {}, errors);
  }
  return out;
}

// Prefetching reads a bundle's tables but changes nothing: in an empty
// bundle, one of its own entries and one remade with replacements, for
// present and absent ids, through every step.
TEST(BundleSharingTest, PrefetchingChangesNoAnswer) {
  auto first = parsed("a = A { b }\nb = B\nempty =\n    .x = X\n");
  auto second = parsed("b = B2\n");
  Bundle empty("en");
  Bundle own("en");
  own.set_use_isolating(false);
  own.hold_resource(first);
  for (const fluent::Entry& entry : first->body) own.add_entry(std::get<fluent::Message>(entry));
  Bundle remade = Bundle::like(own);
  remade.hold_resources_of(own);
  remade.hold_resource(second);
  remade.copy_entries_of(own);
  ASSERT_TRUE(remade.replace_entry(std::get<fluent::Message>(second->body[0])));
  for (const Bundle* bundle : {&empty, &own, &remade}) {
    std::vector<const fluent::Message*> found;
    for (std::string_view id : {"a", "b", "empty", "absent", ""}) found.push_back(bundle->get_message(id));
    for (int step = 0; step < Bundle::kPrefetchSteps; ++step)
      for (std::string_view id : {"a", "b", "empty", "absent", ""}) bundle->prefetch_message(Bundle::id_hash(id), step);
    size_t at = 0;
    for (std::string_view id : {"a", "b", "empty", "absent", ""})
      EXPECT_EQ(bundle->get_message(id), found[at++]) << id;
  }
  std::vector<FormatError> errors;
  EXPECT_EQ(remade.format_pattern(*remade.get_message("a")->value, {}, errors), "A B2");
  EXPECT_EQ(own.format_pattern(*own.get_message("a")->value, {}, errors), "A B");
  EXPECT_TRUE(errors.empty());
}

TEST(BundleSharingTest, ChainsOfRemadeBundlesAnswerAsTheirOwnEntries) {
  constexpr int kMessages = 40;
  std::string source = "-t = T0\n";
  for (int i = 0; i < kMessages; ++i) source += "m" + std::to_string(i) + " = V0 { -t }\n";
  std::vector<std::unique_ptr<Bundle>> chain;
  chain.push_back(std::make_unique<Bundle>("en"));
  chain.back()->set_use_isolating(false);
  ASSERT_TRUE(chain.back()->add_resource(fluent::parse_resource(source).resource).empty());
  // The version of each message and of the term in the last bundle.
  std::vector<int> versions(kMessages, 0);
  int term_version = 0;
  auto answer = [&] {
    std::map<std::string, std::string> out;
    for (int i = 0; i < kMessages; ++i) {
      out["m" + std::to_string(i)] =
          "V" + std::to_string(versions[i]) + " T" + std::to_string(term_version);
    }
    out["-t"] = "T" + std::to_string(term_version);
    return out;
  };
  // What each bundle of the chain must answer.
  std::vector<std::map<std::string, std::string>> expected = {answer()};
  ASSERT_EQ(contents(*chain.back(), kMessages), expected.back());
  // Each step replaces one message (and every fifth step the term), far
  // past the point where replacements are merged into a table of their own.
  for (int step = 1; step <= 3 * kMessages; ++step) {
    const Bundle& earlier = *chain.back();
    auto next = std::make_unique<Bundle>(Bundle::like(earlier));
    EXPECT_TRUE(next->shares_functions_with(earlier));
    next->hold_resources_of(earlier);
    next->copy_entries_of(earlier);
    const int replaced = (step * 7) % kMessages;
    auto message = parsed("m" + std::to_string(replaced) + " = V" + std::to_string(step) + " { -t }\n");
    ASSERT_TRUE(next->replace_entry(std::get<fluent::Message>(message->body.front())));
    next->hold_resource(message);
    versions[replaced] = step;
    if (step % 5 == 0) {
      auto term = parsed("-t = T" + std::to_string(step) + "\n");
      ASSERT_TRUE(next->replace_entry(std::get<fluent::Term>(term->body.front())));
      next->hold_resource(term);
      term_version = step;
    }
    // An id that is not there is not replaced, and nothing changes.
    auto absent = parsed("nowhere = X\n");
    EXPECT_FALSE(next->replace_entry(std::get<fluent::Message>(absent->body.front())));
    EXPECT_EQ(next->entries(), static_cast<size_t>(kMessages + 1));
    expected.push_back(answer());
    EXPECT_EQ(contents(*next, kMessages), expected.back()) << step;
    chain.push_back(std::move(next));
  }
  // Adding to a bundle that shares its ids leaves the others as they were.
  auto added = parsed("extra = X\n");
  chain[1]->hold_resource(added);
  EXPECT_FALSE(chain[1]->add_entry(std::get<fluent::Message>(added->body.front())));
  EXPECT_NE(chain[1]->get_message("extra"), nullptr);
  EXPECT_EQ(chain[2]->get_message("extra"), nullptr);
  EXPECT_EQ(chain[0]->get_message("extra"), nullptr);
  // Bundles let go of in any order leave the rest whole.
  for (size_t i = 0; i < chain.size(); i += 2) chain[i].reset();
  for (size_t i = 1; i < chain.size(); i += 2) {
    EXPECT_EQ(contents(*chain[i], kMessages), expected[i]) << i;
  }
}

TEST(BundleSharingTest, ReplacementsStayInForceOnceTheIdsAreNoLongerShared) {
  auto first = std::make_unique<Bundle>("en");
  first->set_use_isolating(false);
  ASSERT_TRUE(first->add_resource(fluent::parse_resource("a = A\nb = B\n").resource).empty());
  Bundle second = Bundle::like(*first);
  second.hold_resources_of(*first);
  second.copy_entries_of(*first);
  auto replace = [&](std::string_view source) {
    auto resource = parsed(source);
    second.hold_resource(resource);
    return second.replace_entry(std::get<fluent::Message>(resource->body.front()));
  };
  ASSERT_TRUE(replace("a = A2\n"));
  first.reset();  // the ids are the second bundle's alone from here
  ASSERT_TRUE(replace("a = A3\n"));
  ASSERT_TRUE(replace("b = B2\n"));
  std::vector<FormatError> errors;
  EXPECT_EQ(second.format_pattern(*second.get_message("a")->value, {}, errors), "A3");
  EXPECT_EQ(second.format_pattern(*second.get_message("b")->value, {}, errors), "B2");
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(second.entries(), 2u);
}

}  // namespace
}  // namespace dravo::fluent_runtime
