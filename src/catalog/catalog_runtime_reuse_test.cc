// A runtime made from the last one (runtime_of_digested_result) takes over
// what the change did not reach; each one must answer every call as a
// runtime loaded afresh from the same result does.
#include <array>
#include <cstring>
#include <expected>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/catalog_runtime.h"
#include "catalog/catalog_test_support.h"
#include "catalog/message_resolution.h"
#include "catalog/rich_resolution.h"
#include "catalog/slot_markers.h"

namespace dravo::i18n {
namespace {

using Locales = std::set<std::string, std::less<>>;

// Outputs of every locale: a..d and r from the locale's own bundle (r takes
// a Slot), e from "en" as a fallback would select it.
const std::string kOutputs[] = {"a", "b", "c", "d", "e", "r"};

const std::string kEnglish =
    "-t = Dravo\n"
    "a = A { b }\n"
    "b = B { -t }\n"
    "c = C { $x } { -t }\n"
    "d = D\n"
    "e = E\n"
    "r = Read { $link } on { -t }.\n";

std::string german(std::string_view term = "Dravo", std::string_view d = "D") {
  return "-t = " + std::string(term) +
         "\n"
         "a = A { b }\n"
         "b = B { -t }\n"
         "c = C { $x } { -t }\n"
         "d = " + std::string(d) +
         "\n"
         "e = E\n"
         "r = Lies { $link } auf { -t }.\n";
}

StringMap contract_of(std::string_view output) {
  if (output == "c") return {{"x", "str"}};
  if (output == "r") return {{"link", "Slot"}};
  return {};
}

// A result whose manifest is left empty for the `kept` locales, as a
// compiler gives it when it vouches that they are those of the last result.
CompileResult result_of(const std::string& english, const std::string& german_text,
                        const Locales& kept = {}) {
  CompileResult result;
  result.formats.number["plain"] = {};
  result.artifacts["en"] = english;
  result.artifacts["de"] = german_text;
  for (const std::string locale : {"de", "de-AT", "en"}) {
    auto& outputs = result.manifest[locale];
    if (kept.contains(locale)) continue;
    const std::string own = locale == "en" ? "en" : "de";
    for (const std::string& output : kOutputs)
      outputs[output] = testing::entry_for(output == "e" ? "en" : own, output, contract_of(output));
  }
  testing::seal(result);
  return result;
}

// A result as the loader reads it back: every manifest written out.
CompileResult full_result(const std::string& english, const std::string& german_text) {
  return result_of(english, german_text);
}

// Every call of every output of every locale, errors included.
std::vector<std::string> answers(const CatalogRuntime& runtime) {
  std::vector<std::string> out;
  for (const std::string locale : {"de", "de-AT", "en"}) {
    for (const std::string& output : kOutputs) {
      if (output == "r") {
        auto rich = resolve_rich_json(runtime, locale, output, "{}", "[\"link\"]", std::nullopt);
        out.push_back(rich ? *rich : "error " + std::string(rich.error().code));
        continue;
      }
      const std::string args = output == "c" ? R"({"x":{"type":"str","value":"v"}})" : "{}";
      auto text = format_message(runtime, locale, output, args, std::nullopt);
      out.push_back(text ? std::string(text->text()) : "error " + std::string(text.error().code));
    }
  }
  return out;
}

std::string joined(const CatalogRuntime& runtime) {
  std::string text;
  bool first = true;
  for (const auto& [key, artifact] : runtime.artifacts) {
    if (!first) text += '\n';
    text += artifact;
    first = false;
  }
  return text;
}

TEST(CatalogRuntimeReuseTest, EveryStepAnswersAsAFreshLoad) {
  struct Step {
    const char* label;
    std::string english;
    std::string german;
    Locales kept;  // locales whose manifests the result leaves to the last runtime
    // Which tables the step takes over whole from the last runtime.
    std::set<std::string, std::less<>> same_tables;
  };
  const Locales all = {"de", "de-AT", "en"};
  const std::vector<Step> steps = {
      {"first", kEnglish, german(), {}, {}},
      {"one entry of de", kEnglish, german("Dravo", "D2"), all, {"en"}},
      {"the term others reach", kEnglish, german("Drava", "D2"), all, {"en"}},
      {"nothing", kEnglish, german("Drava", "D2"), all, {"de", "de-AT", "en"}},
      {"en, which de selects for e", kEnglish + "z = Z\n", german("Drava", "D2"), all, {}},
      {"a marker prefix in de", kEnglish + "z = Z\n", german("Drava", "__DRAVO_SLOT_"), all, {"en"}},
      {"most of de", kEnglish + "z = Z\n", "-t = X\na = X\nb = X\nc = X\nd = X\ne = X\nr = { $link }\n",
       all, {"en"}},
      {"manifests written anew", kEnglish + "z = Z\n", german(), {"en"}, {"en"}},
      {"back to the first", kEnglish, german(), {}, {}},
  };
  std::shared_ptr<const CatalogRuntime> last;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    auto fresh = load_compiled_artifact(*write_compile_result(full_result(step.english, step.german)));
    ASSERT_TRUE(fresh) << fresh.error().message;
    auto made = runtime_of_digested_result(result_of(step.english, step.german, last ? step.kept : Locales{}),
                                           last.get(), last ? step.kept : Locales{});
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_EQ(answers(*made), answers(*fresh));
    EXPECT_TRUE(made->corpus == joined(*fresh));
    EXPECT_EQ(made->corpus_has_slot_prefix, fresh->corpus_has_slot_prefix);
    EXPECT_EQ(made->slot_name_digests, fresh->slot_name_digests);
    if (last) {
      for (const std::string locale : {"de", "de-AT", "en"}) {
        EXPECT_EQ(made->prepared.table(locale) == last->prepared.table(locale),
                  step.same_tables.contains(locale))
            << locale;
      }
    }
    last = std::make_shared<const CatalogRuntime>(std::move(*made));
  }
  // The last runtime outlives every one it was made from.
  auto fresh = load_compiled_artifact(*write_compile_result(full_result(kEnglish, german())));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(answers(*last), answers(*fresh));
}

// A bundle of messages that reference each other at random (cycles
// included) and two terms, edited a few entries at a time (some of them to
// name other messages), and now and then given or relieved of a term
// nothing references (the entries no longer line up): every runtime made from the last one answers as a
// fresh load, and every output whose message cannot reach an edited entry
// keeps the plan it held, whether the edit reaches a few messages or
// nearly all of them.
TEST(CatalogRuntimeReuseTest, RandomEditsKeepThePlansTheyCannotReach) {
  for (uint32_t seed = 0; seed < 9; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
    const size_t count = 20 + below(40);
    // Message i names these entries (ids "m<j>", or "-t<j>" for a term).
    std::vector<std::vector<std::string>> named(count);
    // Dense seeds reference mostly earlier messages, as catalogs that
    // build on their messages do; sparse ones reference any; chained ones
    // the message before, so that an edit reaches every message after it.
    const bool dense = seed % 3 == 0;
    const bool chained = seed % 3 == 2;
    for (size_t i = 0; i < count; ++i) {
      if (chained) {
        if (i > 0) named[i].push_back("m" + std::to_string(i - 1));
        continue;
      }
      const size_t references = dense ? 2 : below(3);
      for (size_t r = 0; r < references; ++r) {
        if (below(8) == 0) {
          named[i].push_back("-t" + std::to_string(below(2)));
        } else {
          const size_t target = dense && i > 0 && below(6) != 0 ? below(i) : below(count);
          named[i].push_back("m" + std::to_string(target));
        }
      }
    }
    std::vector<std::string> words(count + 2, "w");  // by message, then the terms
    bool extra_term = false;
    auto text_now = [&] {
      std::string text;
      for (size_t i = 0; i < count; ++i) {
        text += "m" + std::to_string(i) + " = " + words[i];
        for (const std::string& id : named[i]) text += " { " + id + " }";
        text += '\n';
      }
      for (size_t t = 0; t < 2; ++t)
        text += "-t" + std::to_string(t) + " = " + words[count + t] + "\n";
      if (extra_term) text += "-unused = U\n";
      return text;
    };
    auto result_now = [&](bool keep_manifest) {
      CompileResult result;
      result.formats.number["plain"] = {};
      result.artifacts["en"] = text_now();
      auto& outputs = result.manifest["en"];
      if (!keep_manifest)
        for (size_t i = 0; i < count; ++i)
          outputs["m" + std::to_string(i)] = testing::entry_for("en", "m" + std::to_string(i));
      testing::seal(result);
      return result;
    };
    auto answer = [](const CatalogRuntime& runtime, const std::string& output) {
      auto text = format_message(runtime, "en", output, "{}", std::nullopt);
      return text ? std::string(text->text()) : "error " + std::string(text.error().code);
    };
    auto plan_of = [](const CatalogRuntime& runtime, const std::string& output) {
      PreparedTables::Position at{};
      if (!runtime.prepared.find("en", output, &at)) return static_cast<const MessagePlan*>(nullptr);
      return runtime.prepared.tables()[at.table].prepared->plans[at.index].get();
    };
    auto first = runtime_of_digested_result(result_now(false), nullptr);
    ASSERT_TRUE(first) << first.error().message;
    std::shared_ptr<const CatalogRuntime> last = std::make_shared<const CatalogRuntime>(std::move(*first));
    for (int step = 0; step < 8; ++step) {
      SCOPED_TRACE(step);
      if (below(3) == 0) extra_term = !extra_term;
      // Edits one entry, or a few.
      std::set<std::string> edited;
      for (size_t edits = below(4) == 0 ? 3 : 1; edits > 0; --edits) {
        const size_t entry = below(count + 2);
        // Half the edits keep the entry's length, so that the texts line
        // up byte for byte around it; some make a message name another.
        if (below(2) == 0) words[entry] += std::to_string(step);
        else words[entry].back() = words[entry].back() == 'w' ? 'v' : 'w';
        if (entry < count && !named[entry].empty() && below(2) == 0)
          named[entry].back() = "m" + std::to_string(below(count));
        edited.insert(entry < count ? "m" + std::to_string(entry) : "-t" + std::to_string(entry - count));
      }
      // The messages that reach an edited entry, followed back through
      // the messages that name them.
      std::set<std::string> reaching = edited;
      for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < count; ++i) {
          const std::string id = "m" + std::to_string(i);
          if (reaching.contains(id)) continue;
          for (const std::string& target : named[i]) {
            if (!reaching.contains(target)) continue;
            grew = reaching.insert(id).second;
            break;
          }
        }
      }
      // The manifest is the last one's, vouched for, or written anew.
      const bool keep_manifest = step % 2 == 1;
      const Locales kept = keep_manifest ? Locales{"en"} : Locales{};
      auto made = runtime_of_digested_result(result_now(keep_manifest), last.get(), kept);
      ASSERT_TRUE(made) << made.error().message;
      auto fresh = load_compiled_artifact(*write_compile_result(result_now(false)));
      ASSERT_TRUE(fresh) << fresh.error().message;
      for (size_t i = 0; i < count; ++i) {
        const std::string output = "m" + std::to_string(i);
        EXPECT_EQ(answer(*made, output), answer(*fresh, output)) << output;
        if (!reaching.contains(output)) {
          EXPECT_EQ(plan_of(*made, output), plan_of(*last, output)) << output;
        }
      }
      last = std::make_shared<const CatalogRuntime>(std::move(*made));
    }
  }
}

TEST(CatalogRuntimeReuseTest, MarkerCollisionsAreFoundInKeptAndChangedTexts) {
  // Every draw gives the same bytes, so the marker for "link" is known.
  const std::array<uint8_t, 16> bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  RandomSource fixed = [&](std::span<uint8_t> out) -> std::expected<void, std::string> {
    for (size_t i = 0; i < out.size(); ++i) out[i] = bytes[i % bytes.size()];
    return {};
  };
  const std::string marker = make_slot_marker(bytes, "link");
  const std::string english_with_marker = kEnglish + "z = " + marker + "\n";
  auto rich_code = [&](const CatalogRuntime& runtime) {
    auto rich = resolve_rich_json(runtime, "de", "r", "{}", "[\"link\"]", std::nullopt, fixed);
    return rich ? std::string("ok") : std::string(rich.error().code);
  };
  struct Step {
    std::string english, german;
    const char* expected;
  };
  const Step steps[] = {
      {english_with_marker, german(), "I18N_SLOT_MARKER_COLLISION"},
      {english_with_marker, german("Drava"), "I18N_SLOT_MARKER_COLLISION"},  // en kept
      {kEnglish, german("Drava"), "ok"},                                      // en changed
      {kEnglish, german("Drava", marker), "I18N_SLOT_MARKER_COLLISION"},      // de changed
      {kEnglish, german("Drava", marker), "I18N_SLOT_MARKER_COLLISION"},      // nothing changed
      {kEnglish, german("Drava", "D"), "ok"},
  };
  const Locales all = {"de", "de-AT", "en"};
  std::shared_ptr<const CatalogRuntime> last;
  for (const Step& step : steps) {
    auto fresh = load_compiled_artifact(*write_compile_result(full_result(step.english, step.german)));
    ASSERT_TRUE(fresh) << fresh.error().message;
    const Locales kept = last ? all : Locales{};
    auto made = runtime_of_digested_result(result_of(step.english, step.german, kept), last.get(), kept);
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_EQ(rich_code(*fresh), step.expected);
    EXPECT_EQ(rich_code(*made), step.expected);
    last = std::make_shared<const CatalogRuntime>(std::move(*made));
  }
}

TEST(CatalogRuntimeReuseTest, CorpusComparesAsTheJoinedText) {
  CatalogCorpus corpus;
  EXPECT_TRUE(corpus.empty());
  EXPECT_TRUE(corpus == "");
  corpus.add("a", "", false);
  EXPECT_TRUE(corpus.empty());
  EXPECT_TRUE(corpus == "");
  EXPECT_FALSE(corpus == "\n");
  corpus.add("b", "x = 1\n", false);
  corpus.add("c", "", false);
  EXPECT_FALSE(corpus.empty());
  EXPECT_TRUE(corpus == "\nx = 1\n\n");
  for (std::string_view other : {"", "\nx = 1\n", "\nx = 1\n\n\n", "x = 1\n\n\n", "\nx = 2\n\n"})
    EXPECT_FALSE(corpus == other) << other;
  ASSERT_NE(corpus.find("b"), nullptr);
  EXPECT_EQ(corpus.find("b")->text, "x = 1\n");
  EXPECT_EQ(corpus.find("bb"), nullptr);
}

TEST(CatalogRuntimeReuseTest, TablesAreFoundAmongManyLocalesInAnyOrder) {
  // Past a few locales, tables added in locale order are searched by
  // halves; added in any other order, they are still all found.
  const std::vector<std::string> sorted = {"ar", "cs", "da", "de", "en", "es", "fi",
                                           "fr", "it", "nl", "pl", "pt", "sv"};
  const std::vector<std::string> shuffled = [&] {
    std::vector<std::string> locales = sorted;
    std::swap(locales[0], locales[7]);
    std::swap(locales[3], locales[11]);
    return locales;
  }();
  ManifestEntry entry = testing::entry_for("en", "a");
  for (const auto* order : {&sorted, &shuffled}) {
    PreparedTables tables;
    for (const std::string& locale : *order) {
      auto table = std::make_shared<PreparedLocale>();
      table->outputs.add({}, "in-" + locale, PreparedOutput{&entry, nullptr, nullptr, nullptr, nullptr});
      table->outputs.seal();
      tables.add(locale, std::move(table));
    }
    EXPECT_EQ(tables.size(), order->size());
    for (size_t i = 0; i < order->size(); ++i) {
      const std::string& locale = (*order)[i];
      PreparedTables::Position at{};
      EXPECT_NE(tables.find(locale, "in-" + locale, &at), nullptr) << locale;
      EXPECT_EQ(at.table, i);
      EXPECT_EQ(at.index, 0u);
      EXPECT_EQ(tables.find(locale, "in-xx"), nullptr);
      EXPECT_NE(tables.table(locale), nullptr);
    }
    for (std::string_view absent : {"", "a", "zz", "de-AT", "e", "enn"}) {
      EXPECT_EQ(tables.table(absent), nullptr) << absent;
      EXPECT_EQ(tables.find(absent, "in-de"), nullptr) << absent;
    }
  }
}

}  // namespace
}  // namespace dravo::i18n
