/*
 * Tests for browser artifacts and BundleCut, all against one shared compiled runtime except where
 * a test compiles its own bundle text. Whole artifacts are compared byte for byte, including
 * member order and which messages each bundle keeps. Further tests cover which outputs a message
 * name selects and whether kept tables, shared by several threads, give the same results as tables
 * read afresh. They also cover the order in which request errors are reported, and which missing
 * id a cut names. A seeded random test checks BundleCut against a plain reference walk over the
 * messages as written.
 */
#include "catalog/browser_artifact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "catalog/catalog_test_support.h"
#include "common/json_writer.h"
#include "common/sha256.h"

namespace dravo::i18n {
namespace {

using testing::entry_for;

// Built once and never freed, so every test reads the same runtime. In the en bundle, dravo-01
// reaches dravo-03 from its value and dravo-05 from its attribute. dravo-03 reaches dravo-04
// through a function argument, and dravo-04 points back to dravo-03, so the walk must stop at
// visited messages. dravo-06 is reachable only through its own outputs. The manifest ids greet,
// greet.title, greet-x and greeting exercise prefix selection; only.t has no "only" output; salut
// lives in the fr bundle.
const CatalogRuntime& runtime() {
  static const CatalogRuntime* loaded = [] {
    CompileResult result;
    result.artifacts["en"] =
        "dravo-01 = Hi { dravo-03 }\n    .title = T { dravo-05 }\n\n"
        "dravo-02 = Bye\n"
        "dravo-03 = { DRAVO_PLURAL($n) ->\n   *[other] { DRAVO_TEXT(dravo-04) }\n}\n"
        "dravo-04 = deep { dravo-03 }\n"
        "dravo-05 = alone\n"
        "dravo-06 = unused\n";
    result.artifacts["fr"] = "dravo-07 = Salut\n";
    result.artifacts["xx"] = "-term = T\n";
    auto& en = result.manifest["en"];
    en["greet"] = entry_for("en", "dravo-01", {{"n", "int"}});
    en["greet.title"] = entry_for("en", "dravo-02");
    en["greeting"] = entry_for("en", "dravo-06");
    en["greet-x"] = entry_for("en", "dravo-06");
    en["bye"] = entry_for("en", "dravo-02");
    en["salut"] = entry_for("fr", "dravo-07");
    en["only.t"] = entry_for("en", "dravo-05");
    auto loaded = load_compiled_artifact(testing::sealed_text(result));
    if (!loaded) ADD_FAILURE() << loaded.error().message;
    return new CatalogRuntime(std::move(*loaded));
  }();
  return *loaded;
}

// The fields every artifact for "en" starts with, in the order they are written.
std::string head(const CatalogRuntime& r) {
  return "\"schema_version\":1,\"runtime\":\"@fluent/bundle@0.19.1\",\"catalog_revision\":\"" +
         r.revision + "\",\"formats_revision\":\"" + r.formats_revision + "\",\"requested_locale\":\"en\",";
}

// The revision hashes the compact array of schema version, runtime, both revisions, locale and the
// empty messages and bundles. The object, an empty array with whitespace around it and an array of
// two empty arrays all read as the same empty request.
TEST(BrowserArtifactTest, EmptyRequestsGiveEmptyArtifacts) {
  const std::string semantic = "[1,\"@fluent/bundle@0.19.1\",\"" + runtime().revision + "\",\"" +
                               runtime().formats_revision + "\",\"en\",{},{}]";
  const std::string expected = "{" + head(runtime()) + "\"messages\":{},\"bundles\":{},\"revision\":\"" +
                               sha256_hex(semantic) + "\"}";
  EXPECT_EQ(*browser_artifact_json(runtime(), "en", "{}"), expected);
  EXPECT_EQ(*browser_artifact_json(runtime(), "en", " [ ] \n"), expected);
  EXPECT_EQ(*browser_artifact_json(runtime(), "en", "[[],[]]"), expected);
}

// Members come out in byte order of output id, not request order. The en bundle keeps dravo-01
// (greet), dravo-02 (bye and greet.title), dravo-03 and dravo-05 (from dravo-01) and dravo-04
// (from dravo-03), but drops dravo-06. The revision is taken from the artifact itself: the 64 hex
// digits just before the closing quote and brace, hence size minus 66.
TEST(BrowserArtifactTest, CutsTheClosureOfTheChosenMessages) {
  auto artifact = browser_artifact_json(runtime(), "en", R"({"messages":["greet"],"outputs":["salut","bye"]})");
  ASSERT_TRUE(artifact) << artifact.error().message;
  const std::string contract = "\"contract\":{}";
  EXPECT_EQ(*artifact,
            "{" + head(runtime()) +
                "\"messages\":{"
                "\"bye\":{\"bundle_locale\":\"en\",\"internal_id\":\"dravo-02\"," + contract + "},"
                "\"greet\":{\"bundle_locale\":\"en\",\"internal_id\":\"dravo-01\",\"contract\":{\"n\":\"int\"}},"
                "\"greet.title\":{\"bundle_locale\":\"en\",\"internal_id\":\"dravo-02\"," + contract + "},"
                "\"salut\":{\"bundle_locale\":\"fr\",\"internal_id\":\"dravo-07\"," + contract + "}},"
                "\"bundles\":{\"en\":\""
                "dravo-01 = Hi { dravo-03 }\\n    .title = T { dravo-05 }\\n\\n"
                "dravo-02 = Bye\\n"
                "dravo-03 = { DRAVO_PLURAL($n) ->\\n   *[other] { DRAVO_TEXT(dravo-04) }\\n}\\n"
                "dravo-04 = deep { dravo-03 }\\n"
                "dravo-05 = alone\\n\","
                "\"fr\":\"dravo-07 = Salut\\n\"},"
                "\"revision\":\"" +
                artifact->substr(artifact->size() - 66, 64) + "\"}");
  // Swapping the fields and the order of outputs gives identical bytes.
  EXPECT_EQ(*browser_artifact_json(runtime(), "en", R"({"outputs":["bye","salut"],"messages":["greet"]})"),
            *artifact);
  // The same output through "outputs" and "messages" is no repetition.
  EXPECT_TRUE(browser_artifact_json(runtime(), "en", R"({"outputs":["greet"],"messages":["greet"]})"));
}

// A message selects its value and its attributes, not the outputs of ids
// that merely start with its id ("greet-x", "greeting"), also when it has
// no value output ("only"); a message id with an attribute selects that
// output alone.
TEST(BrowserArtifactTest, MessagesSelectTheirOwnOutputs) {
  // Expected outputs are in byte order; '-' sorts before '.', which sorts before 'i', so greet-x
  // precedes greet.title, which precedes greeting.
  struct Case {
    const char* request;
    std::vector<std::string> outputs;
  } cases[] = {
      {R"({"messages":["greet"]})", {"greet", "greet.title"}},
      {R"({"messages":["only"]})", {"only.t"}},
      {R"({"messages":["greet.title","greet-x"]})", {"greet-x", "greet.title"}},
      {R"({"messages":["greeting"],"outputs":["greet.title"]})", {"greet.title", "greeting"}},
  };
  for (const Case& c : cases) {
    auto artifact = browser_artifact_json(runtime(), "en", c.request);
    ASSERT_TRUE(artifact) << artifact.error().message;
    // Each member of "messages" is an output id followed by its object.
    const std::string member = ":{\"bundle_locale\"";
    std::vector<std::string> found;
    for (size_t at = artifact->find(member); at != std::string::npos; at = artifact->find(member, at + 1)) {
      // The member marker starts at the colon, so at-1 is the quote closing the id and at-2 its
      // last character. For `"bye":` with the opening quote at 0, the colon is at 5, giving
      // substr(1, 3) = "bye".
      const size_t open = artifact->rfind('"', at - 2);
      found.push_back(artifact->substr(open + 1, at - 2 - open));
    }
    EXPECT_EQ(found, c.outputs) << c.request;
  }
}

// Calls that keep the bundles read give what calls that read them afresh
// give, whatever came before, and several threads may share them.
TEST(BrowserArtifactTest, KeptBundlesGiveWhatFreshOnesGive) {
  // "zz" is an unknown output, so errors are compared as well as artifacts.
  const char* requests[] = {
      R"({"messages":["greet"],"outputs":["salut","bye"]})", R"({"outputs":["greet.title"]})",
      R"({"outputs":["zz"]})", R"({"messages":["greeting","only"]})", R"({"outputs":["salut"]})",
  };
  // One table set across all requests, so each request may reuse what earlier ones read. The inner
  // loop runs each request twice so the second call finds its parts already kept.
  BrowserTables kept;
  for (const char* request : requests) {
    auto fresh = browser_artifact_json(runtime(), "en", request);
    for (int again = 0; again < 2; ++again) {
      auto with_kept = browser_artifact_json(runtime(), kept, "en", request);
      ASSERT_EQ(with_kept.has_value(), fresh.has_value()) << request;
      EXPECT_EQ(with_kept ? *with_kept : with_kept.error().message, fresh ? *fresh : fresh.error().message);
    }
  }
  // Fresh tables, so the four threads race to read the same parts; a failed call yields "" and
  // shows up as a mismatch.
  BrowserTables shared;
  const std::string expected = *browser_artifact_json(runtime(), "en", requests[0]);
  std::vector<std::thread> threads;
  std::vector<std::string> got(4);
  for (size_t i = 0; i < got.size(); ++i) {
    threads.emplace_back(
        [&, i] { got[i] = browser_artifact_json(runtime(), shared, "en", requests[0]).value_or(""); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& text : got) EXPECT_EQ(text, expected);
}

TEST(BrowserArtifactTest, Failures) {
  struct Case {
    std::string_view locale, request, code;
    std::string message;
  };
  // Errors are compared by prefix, since details may follow. The cases fix the order of checks.
  // Bad JSON is reported even for an uncompiled locale, and "EN" is refused before "nope" is
  // looked up. A repeated output beats an empty message, and of "zz" and "bye" the first repeat in
  // request order is named. Messages are checked in request order before unknown outputs. Of the
  // unknown outputs zz, yy and greet.x, greet.x, first in byte order, is named.
  const Case cases[] = {
      {"zz", "{", "I18N_BROWSER_REQUEST_JSON", "invalid browser artifact request: "},
      {"en", R"({"other":[]})", "I18N_BROWSER_REQUEST_JSON",
       "invalid browser artifact request: unknown field `other`, expected `outputs` or `messages`"},
      {"en", R"({"outputs":[],"outputs":[]})", "I18N_BROWSER_REQUEST_JSON",
       "invalid browser artifact request: duplicate field `outputs`"},
      {"en", R"({"outputs":null})", "I18N_BROWSER_REQUEST_JSON",
       "invalid browser artifact request: invalid type: null, expected a sequence"},
      {"en", R"({"outputs":[1]})", "I18N_BROWSER_REQUEST_JSON",
       "invalid browser artifact request: invalid type: integer `1`, expected a string"},
      {"en", "5", "I18N_BROWSER_REQUEST_JSON",
       "invalid browser artifact request: invalid type: integer `5`, expected struct BrowserArtifactRequest"},
      {"en", "[[],[],[]]", "I18N_BROWSER_REQUEST_JSON", "invalid browser artifact request: trailing characters"},
      {"EN", R"({"outputs":["nope"]})", "I18N_BROWSER_LOCALE", "browser artifact locale \"EN\" is not compiled"},
      {"en", R"({"outputs":["bye","bye"],"messages":[""]})", "I18N_BROWSER_OUTPUT",
       "browser output \"bye\" is empty or repeated"},
      {"en", R"({"outputs":[""]})", "I18N_BROWSER_OUTPUT", "browser output \"\" is empty or repeated"},
      {"en", R"({"outputs":["zz","bye","zz","bye"]})", "I18N_BROWSER_OUTPUT",
       "browser output \"zz\" is empty or repeated"},
      {"en", R"({"outputs":["zz"],"messages":["nope","bye","bye"]})", "I18N_BROWSER_MESSAGE",
       "unknown browser message \"nope\" for locale \"en\""},
      {"en", R"({"outputs":["zz"],"messages":["bye","","nope"]})", "I18N_BROWSER_MESSAGE",
       "browser message \"\" is empty or repeated"},
      {"en", R"({"outputs":["zz"],"messages":["bye","bye"]})", "I18N_BROWSER_MESSAGE",
       "browser message \"bye\" is empty or repeated"},
      {"en", R"({"outputs":["zz"],"messages":["gre"]})", "I18N_BROWSER_MESSAGE",
       "unknown browser message \"gre\" for locale \"en\""},
      {"en", R"({"outputs":["zz","yy","greet.x"]})", "I18N_BROWSER_OUTPUT",
       "unknown browser output \"greet.x\" for locale \"en\""},
  };
  for (const Case& c : cases) {
    auto artifact = browser_artifact_json(runtime(), c.locale, c.request);
    ASSERT_FALSE(artifact) << c.message;
    EXPECT_EQ(artifact.error().code, c.code) << c.message;
    EXPECT_TRUE(artifact.error().message.starts_with(c.message)) << artifact.error().message;
  }
}

// The term makes reading the bundle fail before the missing dravo-09 is reached; without the term,
// the missing reference is reported.
TEST(BrowserArtifactTest, BundlesWithOtherEntriesAreRefused) {
  CompileResult result;
  result.artifacts["en"] = "dravo-01 = { dravo-09 }\n-term = T\n";
  result.manifest["en"]["a"] = entry_for("en", "dravo-01");
  auto loaded = load_compiled_artifact(testing::sealed_text(result));
  ASSERT_TRUE(loaded);
  auto artifact = browser_artifact_json(*loaded, "en", R"({"outputs":["a"]})");
  ASSERT_FALSE(artifact);
  EXPECT_EQ(artifact.error().message, "checked browser bundle contains a non-message entry");

  result.artifacts["en"] = "dravo-01 = { dravo-09 }\n";
  loaded = load_compiled_artifact(testing::sealed_text(result));
  ASSERT_TRUE(loaded);
  artifact = browser_artifact_json(*loaded, "en", R"({"outputs":["a"]})");
  ASSERT_FALSE(artifact);
  EXPECT_EQ(artifact.error().message,
            "browser bundle closure refers to missing internal message \"dravo-09\"");
}

// Of several missing ids, the walk names the one it meets first: from the
// last chosen internal id in byte order and, of each message, from its
// last reference in byte order.
TEST(BrowserArtifactTest, TheFirstMissingIdMetIsNamed) {
  // In the first case, references are taken once each in byte order and walked from the last, so
  // dravo-09 is named. In the second, dravo-09 comes before dravo-07, which is reached through the
  // attribute's dravo-02. In the third, b's dravo-03 sorts after a's dravo-01, so dravo-05 is
  // named. In the fourth, dravo-07 is reached through dravo-03, then dravo-01, then dravo-02.
  struct Case {
    const char* text;
    const char* request;
    const char* missing;
  } cases[] = {
      {"dravo-01 = { dravo-08 } { dravo-09 } { dravo-08 }\ndravo-03 = x\n", R"({"outputs":["a"]})", "dravo-09"},
      {"dravo-01 = { dravo-09 }\n    .t = { dravo-02 }\ndravo-02 = { dravo-07 }\ndravo-03 = x\n",
       R"({"outputs":["a"]})",
       "dravo-09"},
      {"dravo-01 = { dravo-02 }\ndravo-02 = { dravo-07 }\ndravo-03 = { dravo-05 }\n",
       R"({"outputs":["a","b"]})", "dravo-05"},
      {"dravo-01 = { dravo-02 }\ndravo-02 = { dravo-07 }\ndravo-03 = { dravo-01 }\n",
       R"({"outputs":["b"]})", "dravo-07"},
  };
  for (const Case& c : cases) {
    CompileResult result;
    result.artifacts["en"] = c.text;
    result.manifest["en"]["a"] = entry_for("en", "dravo-01");
    result.manifest["en"]["b"] = entry_for("en", "dravo-03");
    auto loaded = load_compiled_artifact(testing::sealed_text(result));
    ASSERT_TRUE(loaded) << c.text;
    auto artifact = browser_artifact_json(*loaded, "en", c.request);
    ASSERT_FALSE(artifact) << c.text;
    EXPECT_EQ(artifact.error().message,
              std::string("browser bundle closure refers to missing internal message \"") + c.missing + "\"")
        << c.text;
  }
}

// A bundle text of messages with generated ids (some repeated) and
// references (some to ids the text lacks), cut for generated sets of ids,
// against the rule walked over the messages as written: the last message
// of an id stands for it and gives its references, taken in byte order
// from the last; the walk starts from the last of the ids in byte order.
TEST(BundleCutTest, CutsAsTheWalkOverTheWrittenMessages) {
  // A fixed seed makes every run generate the same texts and ids.
  std::mt19937 random(7);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  for (int round = 0; round < 300; ++round) {
    // Between 2 and 13 ids. An id in the pool may still be missing when no message happens to draw
    // it.
    const int pool = 2 + pick(12);
    auto id = [&](int k) { return "m" + std::to_string(k); };  // m<pool> and above: missing
    std::vector<std::pair<std::string, std::vector<std::string>>> written;
    std::vector<size_t> starts;  // of each message's text
    std::string text;
    for (int i = 0, count = 1 + pick(16); i < count; ++i) {
      starts.push_back(text.size());
      auto& [name, references] = written.emplace_back(id(pick(pool)), std::vector<std::string>{});
      // Values with a backslash, quotes, a non-ASCII letter and a tab exercise JSON escaping.
      const char* values[] = {"x", "a \\ b", "\"q\"", "caf\u00e9 \t"};
      std::string line = name + " = " + values[pick(4)];
      for (int r = pick(4); r > 0; --r) {
        // Rounds divisible by 3 may also reference m<pool> and m<pool+1>, which no message
        // defines.
        references.push_back(id(pick(round % 3 ? pool : pool + 2)));
        line += " { " + references.back() + " }";
      }
      if (pick(3) == 0) {
        references.push_back(id(pick(pool)));
        line += "\n    .t = { " + references.back() + " }";
      }
      // One message in four gets a blank line after it; it belongs to that message's span in
      // starts.
      text += line + (pick(4) ? "\n" : "\n\n");
    }
    auto cut = BundleCut::read(text);
    ASSERT_TRUE(cut) << text;

    // A later message of the same id overwrites the earlier one, so the last one stands for the
    // id.
    std::map<std::string, size_t> stands_for;  // id -> index of its last message
    for (size_t i = 0; i < written.size(); ++i) stands_for[written[i].first] = i;
    std::vector<std::string> ids;
    // One to four requested ids, repeats possible, drawn so that m<pool> can be requested though
    // never defined.
    for (int r = pick(4); r >= 0; --r) ids.push_back(id(pick(pool + 1)));
    std::set<std::string> sorted(ids.begin(), ids.end());
    // Sorted ascending and popped from the back, so the last id in byte order is walked first.
    std::vector<std::string> worklist(sorted.begin(), sorted.end());
    std::set<std::string> visited;
    std::string expected, cut_text;
    while (!worklist.empty() && expected.empty()) {
      const std::string next = worklist.back();
      worklist.pop_back();
      // A missing id ends the walk with the error, even when later ids would be found.
      if (!stands_for.contains(next)) {
        expected = "browser bundle closure refers to missing internal message \"" + next + "\"";
      }
      if (!visited.insert(next).second || !expected.empty()) continue;
      const std::vector<std::string>& given = written[stands_for[next]].second;
      std::set<std::string> references(given.begin(), given.end());
      // References are pushed once each in byte order, so the last one is popped first.
      worklist.insert(worklist.end(), references.begin(), references.end());
    }
    starts.push_back(text.size());
    // Every message whose id was reached is kept, earlier repeats of an id included, in source
    // order with its own bytes.
    for (size_t i = 0; expected.empty() && i < written.size(); ++i) {
      if (visited.contains(written[i].first)) cut_text += text.substr(starts[i], starts[i + 1] - starts[i]);
    }
    if (expected.empty()) expected = cut_text;
    // Shuffled so the cut must not depend on the order or repeats of the ids it is given.
    std::shuffle(ids.begin(), ids.end(), random);
    // Found ahead or looked up by the cut, as the ids come.
    std::vector<BundleCut::Target> targets;
    // About half of the targets carry find's answer and the rest leave the lookup to cut.
    for (const std::string& id : ids) targets.push_back({id, pick(2) ? cut->find(id) : BundleCut::kNone});
    auto got = cut->cut(targets);
    EXPECT_EQ(got ? cut->text(*got) : got.error().message, expected)
        << text << "ids " << ::testing::PrintToString(ids);
    if (got) {
      // The escaped text is the text as a JSON string, without the quotes.
      std::string escaped;
      cut->append_escaped(*got, escaped);
      // The writer's quoted string must equal the escaped bytes wrapped in quotes, and
      // escaped_size must predict their length exactly.
      json::Writer writer;
      writer.string(cut->text(*got));
      EXPECT_EQ("\"" + escaped + "\"", *std::move(writer).finish()) << text;
      EXPECT_EQ(cut->escaped_size(*got), escaped.size());
    }
  }
}

}  // namespace
}  // namespace dravo::i18n
