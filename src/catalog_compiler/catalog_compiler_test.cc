/*
 * Tests for the catalog compiler and the parsing, request and link unit readers around it. Most
 * compiler tests build requests with edited_request, run a sequence of edits through one kept
 * CatalogCompiler or CompilerState, and compare each result with what a new instance makes of the
 * same request, leaving out the stats, whose cache counters depend on history. Other tests check
 * exact outputs: cache key bytes, internal ids, fallback order, line and column positions, bidi
 * escapes and param comments. The parser test checks parse_authored_catalog against first_failure,
 * a plain scan that finds the same first failure in source order.
 */
#include "catalog_compiler/catalog_compiler.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <thread>

#include "catalog_compiler/authored_catalog.h"
#include "catalog_compiler/link_unit.h"
#include "catalog_compiler/result_revision.h"
#include "catalog_compiler/test_support.h"
#include "catalog_compiler/translation_checks.h"
#include "common/json_writer.h"
#include "fluent/parser.h"

namespace dravo::i18n {
namespace {

using testing_support::compiled_without_stats;

// One package, one active locale and one catalog holding a single message, so a compile retains
// exactly one parsed catalog.
constexpr std::string_view kRequest =
    R"({"schema_version":1,"active_locales":["en"],)"
    R"("packages":[{"name":"app","source_locale":"en"}],)"
    R"("catalogs":[{"path":"app/en.ftl","package":"app","layer":"base","precedence":0,)"
    R"("locale":"en","source":"hello = Hi\n"}]})";

// with_state does not catch what body throws, so the exception leaves with_state while its Guard
// is still alive; the Guard's destructor runs during unwinding and marks the instance poisoned.
TEST(CatalogCompilerTest, PanicInsideTheLockPoisonsTheInstance) {
  CatalogCompiler compiler;
  ASSERT_TRUE(compiler.compile(kRequest).has_value());
  EXPECT_THROW((void)compiler.with_state([](CompilerState&) { throw std::runtime_error("boom"); }),
               std::runtime_error);
  // Each call is made on a poisoned instance, so calling error() on each result is expected to
  // succeed; all three entry points must refuse alike.
  for (auto error : {compiler.compile(kRequest).error(), compiler.clear().error(),
                     compiler.compile_link_unit(kRequest).error()}) {
    EXPECT_EQ(error.code, "I18N_COMPILER_POISONED");
    EXPECT_EQ(error.message, "i18n compiler state mutex is poisoned");
  }
  // The poisoned flag belongs to the instance, so a second compiler compiles the same request
  // without error.
  CatalogCompiler fresh;
  EXPECT_TRUE(fresh.compile(kRequest).has_value());
}

TEST(CatalogCompilerTest, ClearEmptiesTheRetainedCatalogs) {
  CatalogCompiler compiler;
  ASSERT_TRUE(compiler.compile(kRequest).has_value());
  size_t retained = 0;
  ASSERT_TRUE(compiler.with_state([&](CompilerState& state) { retained = state.size(); }));
  // One catalog in kRequest gives one cache key, so one retained parse.
  EXPECT_EQ(retained, 1u);
  ASSERT_TRUE(compiler.clear().has_value());
  ASSERT_TRUE(compiler.with_state([&](CompilerState& state) { retained = state.size(); }));
  EXPECT_EQ(retained, 0u);
}

TEST(CatalogCompilerTest, CacheKeysSortByBytes) {
  // Fields in order: path, package, layer, precedence, locale, source, missing param type; the
  // source is left out of the key.
  CatalogSpec minus{"p", "pkg", "base", -1, "en", "", MissingParamType::kWarning};
  CatalogSpec plus = minus;
  plus.precedence = 1;
  // The key has 19 bytes: "v1", "pkg", "base", "-1", "en" and "p" are 2+3+4+2+2+1 = 14 bytes, plus
  // 5 NUL separators.
  EXPECT_EQ(catalog_cache_key(minus), std::string("v1\0pkg\0base\0-1\0en\0p", 19));
  // The keys first differ at the precedence text, "-1" against "1", and '-' (0x2D) sorts before
  // '1' (0x31), so -1 comes first here.
  EXPECT_TRUE(compare_catalog_keys(minus, plus));
  EXPECT_FALSE(compare_catalog_keys(plus, minus));
}

TEST(CatalogCompilerTest, InternalIdsDigestLocaleNameAndCatalog) {
  CatalogRecord catalog;
  catalog.package = "app";
  catalog.layer = "base";
  catalog.path = "app/en.ftl";
  // The expected ids are fixed strings, so any change to how message or term ids are produced from
  // locale, name and catalog shows up here; term ids carry a "-term-" part that message ids do
  // not.
  EXPECT_EQ(internal_message_id("en", OutputKey{"hello", std::nullopt}, catalog),
            "dravo-5ebf15709c93b9f6bc29");
  EXPECT_EQ(internal_term_id("en", "brand", catalog), "dravo-term-5e2f484ab0bed4f21863");
}

TEST(CatalogCompilerTest, CandidateLocalesAreADepthFirstPreOrderWithoutRepeats) {
  // de-CH falls back to de and then fr, both of which fall back to en; en has no fallbacks of its
  // own.
  FallbackMap fallbacks{{"de-CH", {"de", "fr"}}, {"de", {"en"}}, {"fr", {"en"}}, {"en", {}}};
  auto graph = validate_project_graph({}, fallbacks, {});
  ASSERT_TRUE(graph.has_value());
  auto names = [&](std::string_view requested) {
    std::vector<std::string> order;
    // add_locale_number also numbers a locale that no fallback names, such as "it" below, so
    // candidate_locales can be asked about it.
    for (LocaleNumber locale : candidate_locales(*graph, add_locale_number(*graph, requested)).order)
      order.push_back(locale_name(*graph, locale));
    return order;
  };
  // Depth first: de, then de's fallback en, then fr; fr's en is already listed, so it is not added
  // again.
  EXPECT_EQ(names("de-CH"), (std::vector<std::string>{"de-CH", "de", "en", "fr"}));
  EXPECT_EQ(names("fr"), (std::vector<std::string>{"fr", "en"}));
  EXPECT_EQ(names("it"), std::vector<std::string>{"it"});  // named by no fallback
}

TEST(CatalogCompilerTest, SemanticJsonIsPutTogetherFromTheWrittenResult) {
  // Member names spelled inside the values (a message "source_maps", a
  // profile "formats_revision", a warning) must not mislead the assembly.
  constexpr std::string_view kTricky =
      R"({"schema_version":1,"active_locales":["de","en"],"fallbacks":{"de":["en"]},)"
      R"("packages":[{"name":"app","source_locale":"en"}],)"
      R"("catalogs":[{"path":"app/en.ftl","package":"app","layer":"base","precedence":0,"locale":"en",)"
      R"("source":"source_maps = \",\"source_maps\":{ $n }\nmanifest = { source_maps }\n",)"
      R"("missing_param_type":"warning"},)"
      R"({"path":"app/de.ftl","package":"app","layer":"base","precedence":0,"locale":"de",)"
      R"("source":"manifest = x\n"}],)"
      R"("formats":{"number":{"formats_revision":{}}}})";
  // Both requests go through the same checks; kTricky holds member names such as "source_maps" and
  // "formats_revision" inside message text and a format profile name.
  for (std::string_view request_json : {kRequest, kTricky}) {
    CompilerState state;
    auto request = read_compile_request(request_json);
    ASSERT_TRUE(request.has_value());
    auto output = compile_catalog_graph(state, std::move(*request));
    ASSERT_TRUE(output.has_value()) << output.error().message;
    // The marked write is the text of the result together with the ranges that
    // semantic_json_of_written_result reads from.
    auto marked = write_marked_compile_result(*output);
    ASSERT_TRUE(marked.has_value());
    auto expected = artifact_semantic_json(output->compiler_version, output->artifacts,
                                           output->manifest, output->source_maps,
                                           output->diagnostics, output->formats,
                                           output->formats_revision);
    ASSERT_TRUE(expected.has_value());
    auto assembled = semantic_json_of_written_result(*marked);
    ASSERT_TRUE(assembled.has_value());
    // The JSON assembled from the written text must equal the one built directly from the records.
    EXPECT_EQ(*assembled, *expected);
    // The text is copied before the revision is overwritten, since the second write replaces the
    // marked result's fields.
    const std::string text = marked->text;
    output->revision = kRevisionPlaceholder;
    auto placeholder = write_marked_compile_result(*output);
    ASSERT_TRUE(placeholder.has_value());
    // Writing with the placeholder and then filling it must give back the text written with the
    // revision the compile set, so the fill reproduces that revision byte for byte.
    ASSERT_TRUE(fill_result_revision(*placeholder).has_value());
    EXPECT_EQ(placeholder->text, text);
  }
}

// A request of the catalogs (locale, source), with de-AT falling back to de.
std::string edited_request(const std::vector<std::pair<std::string, std::string>>& catalogs) {
  // Active locales de, de-AT and en; only de-AT has a fallback (to de), and "plain" is the number
  // profile that the NUMBER calls in the tests name.
  json::Writer w;
  w.begin_object();
  w.uint_field("schema_version", 1);
  w.key("active_locales");
  w.raw(R"(["de","de-AT","en"])");
  w.key("fallbacks");
  w.raw(R"({"de-AT":["de"]})");
  w.key("packages");
  w.raw(R"([{"name":"app","source_locale":"en"}])");
  w.key("catalogs");
  w.begin_array();
  for (const auto& [locale, source] : catalogs) {
    w.begin_object();
    // The path is "app/<locale>.ftl", which id_of in the references test rebuilds in order to
    // predict internal ids.
    w.string_field("path", "app/" + locale + ".ftl");
    w.string_field("package", "app");
    w.string_field("layer", "base");
    w.key("precedence");
    w.uint(0);
    w.string_field("locale", locale);
    w.string_field("source", source);
    w.end_object();
  }
  w.end_array();
  w.key("formats");
  w.raw(R"({"number":{"plain":{}}})");
  w.end_object();
  // finish yields a wrapped result that is unwrapped without a check; the writer is only given
  // well-formed calls here.
  return *std::move(w).finish();
}

TEST(CatalogCompilerTest, EditsOnOneCompilerGiveWhatANewCompilerGives) {
  const std::string en =
      "-brand = Dravo\n"
      "# @param {str} $name\nhello = Hello, { $name }!\n"
      "# @param {int} $n\nfiles = { $n ->\n    [one] One file\n"
      "   *[other] { NUMBER($n, profile: \"plain\") } files\n}\n"
      "about = About { hello } and { -brand }\n    .title = { -brand } info\n";
  const std::string de =
      "-brand = Dravo\nhello = Hallo, { $name }!\n"
      "files = { $n ->\n   *[other] { NUMBER($n, profile: \"plain\") } Dateien\n}\n"
      "about = Über { hello }, { -brand }\n    .title = { -brand } Info\n";
  // Replaces only the first occurrence; when `from` is absent the text comes back unchanged.
  auto replaced = [](std::string text, std::string_view from, std::string_view to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // Each step is a complete request; the sequence is ordered so that each step differs from the
  // previous one by a single kind of edit.
  const std::vector<std::vector<std::pair<std::string, std::string>>> steps = {
      {{"en", en}, {"de", de}, {"de-AT", "hello = Servus, { $name }!\n"}},
      // The first definition grows: every later one moves.
      {{"en", en}, {"de", replaced(de, "Hallo", "Hallo und willkommen")},
       {"de-AT", "hello = Servus, { $name }!\n"}},
      // A term that other definitions reach changes.
      {{"en", en}, {"de", replaced(de, "-brand = Dravo", "-brand = Drawo")},
       {"de-AT", "hello = Servus, { $name }!\n"}},
      // A definition moves to the end of its catalog.
      {{"en", en},
       {"de", replaced(de, "-brand = Dravo\nhello = Hallo, { $name }!\n", "-brand = Dravo\n") +
                  "hello = Hallo, { $name }!\n"},
       {"de-AT", "hello = Servus, { $name }!\n"}},
      // A message removed where another locale falls back to it.
      {{"en", en}, {"de", replaced(de, "hello = Hallo, { $name }!\n", "")},
       {"de-AT", "hello = Servus, { $name }!\n"}},
      // The source grows before the definitions the manifest points at.
      {{"en", "# Source\n\n" + en}, {"de", de}, {"de-AT", "hello = Servus, { $name }!\n"}},
      // A translation introduces a variable: an error, then fixed.
      {{"en", en}, {"de", replaced(de, "Über { hello }", "Über { $x }")},
       {"de-AT", "hello = Servus, { $name }!\n"}},
      {{"en", en}, {"de", de}},
      {{"en", en}, {"de", de}, {"de-AT", "hello = Servus, { $name }!\n"}},
  };
  // The kept compiler carries its cache and last compile across steps, while each fresh one starts
  // empty and serves as the reference.
  CatalogCompiler kept;
  for (size_t step = 0; step < steps.size(); ++step) {
    const std::string request = edited_request(steps[step]);
    CatalogCompiler fresh;
    EXPECT_EQ(compiled_without_stats(kept, request), compiled_without_stats(fresh, request))
        << "step " << step;
  }
}

// Outputs are linked in the order of their message ids and attributes,
// which is not the byte order of the ids they are shown as ("a.x" comes
// after "a-b"): each locale's manifest holds them in byte order, in a fresh
// compile and in a kept compiler's, which takes unchanged entries over.
TEST(CatalogCompilerTest, ManifestsHoldOutputsInTheByteOrderOfTheirIds) {
  // Ids "a-b", "a.x" and "a_c" differ only in the byte after the "a": '-' is 0x2D, '.' is 0x2E and
  // '_' is 0x5F.
  const std::string head = "a = A\n    .x = X\na-b = AB\n    .y = Y\na_c = AC\n";
  const std::string en = head + "b = B\n";
  const std::string de = en;
  // In byte order "a-b" is a prefix of "a-b.y", so it comes first, and "a-b.y" comes before "a.x"
  // because '-' is less than '.'.
  const std::vector<std::string> shown = {"a", "a-b", "a-b.y", "a.x", "a_c", "b"};
  CompilerState state;
  auto request = read_compile_request(edited_request({{"en", en}, {"de", de}}));
  ASSERT_TRUE(request.has_value());
  auto output = compile_catalog_graph(state, std::move(*request));
  ASSERT_TRUE(output.has_value()) << output.error().message;
  // One manifest for each of the three active locales, de-AT included, although this request gives
  // it no catalog.
  ASSERT_EQ(output->manifest.size(), 3u);
  for (const auto& [locale, outputs] : output->manifest) {
    std::vector<std::string> ids;
    for (const auto& [id, entry] : outputs) ids.push_back(id);
    EXPECT_EQ(ids, shown) << locale;
  }
  // Edits that leave some outputs as they were and relink others.
  const std::vector<std::vector<std::pair<std::string, std::string>>> steps = {
      {{"en", en}, {"de", de}},
      {{"en", en}, {"de", "a = A\n    .x = Y\na-b = AB\n    .y = Y\na_c = AC\nb = C\n"}},
      {{"en", en + "a-a = AA\n"}, {"de", de}},
      {{"en", "b = B\n" + head}, {"de", de}, {"de-AT", "a-b = Servus\n    .y = Y\n"}},
      {{"en", "b = B\n" + head}, {"de", de}, {"de-AT", "a-b = Servus\n    .y = Y\nb = Servus\n"}},
      {{"en", "b = B\n" + head}, {"de", head}, {"de-AT", "a-b = Servus\n    .y = Y\nb = Servus\n"}},
      {{"en", "b = B\n" + head}, {"de", de}, {"de-AT", "b = Servus\n"}},
  };
  CatalogCompiler kept;
  for (size_t step = 0; step < steps.size(); ++step) {
    const std::string edited = edited_request(steps[step]);
    CatalogCompiler fresh;
    const std::string made = compiled_without_stats(kept, edited);
    // Checks that the kept compiler produced an object text before the comparison, so that a
    // failure shows what came back.
    EXPECT_TRUE(made.starts_with("{")) << made;
    EXPECT_EQ(made, compiled_without_stats(fresh, edited)) << "step " << step;
  }
}

// Every output's entry and every reference to a message name the internal
// id of the line the message is entered under in that bundle, whether the
// referenced message was linked before the reference (messages are linked
// in the byte order of their ids: "m10" before "m2") or after it, with and
// without records, in a fresh compile and in a kept compiler's relink.
TEST(CatalogCompilerTest, ReferencesNameTheIdOfTheLineOfTheirMessage) {
  using testing_support::Dice;
  // The one catalog of each locale, as edited_request writes it.
  auto id_of = [](std::string_view bundle, std::string_view message) {
    // Same package, layer and path as edited_request writes for the bundle's locale, so the id is
    // the one its line is given.
    CatalogRecord catalog;
    catalog.package = "app";
    catalog.layer = "base";
    catalog.path = "app/" + std::string(bundle) + ".ftl";
    return internal_message_id(bundle, OutputKey{std::string(message), std::nullopt}, catalog);
  };
  // Seeds 0 to 5: even seeds give sparse catalogs, odd seeds dense ones.
  for (uint64_t seed = 0; seed < 6; ++seed) {
    Dice dice(seed);
    // Dense catalogs (each message names the few before it) reach so much
    // that they link without records.
    const bool dense = seed % 2 == 1;
    // Dense catalogs are longer, 160 messages against 40, so that references reach far enough for
    // linking to go without records.
    const int messages = dense ? 160 : 40;
    std::string en, de, de_at;
    for (int m = 0; m < messages; ++m) {
      std::string line = "m" + std::to_string(m) + " = x";
      // m0 references nothing; in dense catalogs message m references m-1 and m-2, with std::max
      // mapping m1's second reference to m0, and in sparse ones it references two random earlier
      // messages.
      for (int r = 0; m > 0 && r < 2; ++r)
        line += " { m" + std::to_string(dense ? std::max(0, m - 1 - r) : dice.below(m)) + " }";
      en += line + "\n";
      // About 60% of messages are translated into de and 10% into de-AT; the rest fall back along
      // de-AT, de, en.
      if (dice.chance(0.6)) de += line + "\n";
      if (dice.chance(0.1)) de_at += line + "\n";
    }
    // Then m0, which every other message reaches, edited on the same state.
    const std::string edited =
        "m0 = edited\n" + (de.starts_with("m0 = x\n") ? de.substr(7) : de);
    // Both compiles share one state, so the second reuses the cached parses of en and de-AT and
    // parses only the edited de.
    CompilerState state;
    for (const std::string& source : {de, edited}) {
      auto request = read_compile_request(
          edited_request({{"en", en}, {"de", source}, {"de-AT", de_at}}));
      ASSERT_TRUE(request.has_value());
      auto output = compile_catalog_graph(state, std::move(*request));
      ASSERT_TRUE(output.has_value()) << output.error().message;
      for (const auto& [locale, outputs] : output->manifest)
        for (const auto& [id, entry] : outputs)
          EXPECT_EQ(entry.internal_id, id_of(entry.bundle_locale, id)) << locale << " " << id;
      size_t references = 0;
      for (const SourceMapEntry& entry : output->source_maps) {
        if (entry.kind != "public-reference") continue;
        ++references;
        // The generated range of a public reference must cover exactly the referenced message's id
        // in the text of the generated locale.
        const std::string& text = output->artifacts.at(entry.generated_locale);
        ASSERT_LE(entry.generated_end, text.size());
        EXPECT_EQ(text.substr(entry.generated_start, entry.generated_end - entry.generated_start),
                  id_of(entry.generated_locale, *entry.detail))
            << "seed " << seed << " in " << entry.internal_id;
      }
      // Every message after m0 references two others, so each compile must report at least one
      // reference.
      EXPECT_GT(references, 0u);
    }
  }
}

// A result keeps its text whatever the compiler does next: later compiles
// write into the buffers of results nobody holds any more, never into one
// still held, also when the last holder lets go on another thread.
TEST(CatalogCompilerTest, ResultsHandedOutKeepTheirText) {
  const std::string en = "hello = Hi, { $name }!\nbye = Bye\n";
  const std::string de_at = "hello = Servus, { $name }!\n";
  const std::vector<std::string> requests = {
      edited_request({{"en", en}, {"de", "hello = Hallo, { $name }!\n"}, {"de-AT", de_at}}),
      edited_request({{"en", en}, {"de", "hello = Hallo und willkommen, { $name }!\n"},
                      {"de-AT", de_at}}),
      edited_request({{"en", en}, {"de", "hello = Hallo, { $name }!\nbye = Tschüss\n"},
                      {"de-AT", de_at}}),
  };
  // By round: the request compiled (a repeat now and then) and what becomes
  // of the result: kept to the end, dropped here, or dropped on a thread.
  enum Fate { kKept, kDropped, kDroppedElsewhere };
  // A round names one of the three requests and what happens to the result; some requests repeat
  // back to back, so both the unchanged path and the changed path are exercised.
  const struct {
    size_t request;
    Fate fate;
  } rounds[] = {{0, kKept},    {1, kDropped},          {2, kDropped},        {0, kDropped},
                {1, kKept},    {1, kDropped},          {2, kDroppedElsewhere}, {0, kDropped},
                {2, kDropped}, {1, kDroppedElsewhere}, {0, kKept},          {2, kDropped}};
  CatalogCompiler compiler;
  std::vector<std::pair<CompiledArtifact, std::string>> kept;
  for (const auto& round : rounds) {
    auto compiled = compiler.compile(requests[round.request]);
    ASSERT_TRUE(compiled.has_value()) << compiled.error().message;
    // The text is copied now, so it can be compared later with what the artifact still holds.
    std::string text = compiled->artifact_json;
    CatalogCompiler fresh;
    auto expected = fresh.compile(requests[round.request]);
    ASSERT_TRUE(expected.has_value());
    // Compared only up to the stats member, because its cache counters differ between a kept and a
    // fresh compiler.
    EXPECT_EQ(text.substr(0, text.find(",\"stats\":{")),
              expected->artifact_json.str().substr(0, text.find(",\"stats\":{")));
    if (round.fate == kKept) kept.emplace_back(std::move(*compiled), std::move(text));
    // The artifact moves into the lambda's capture and is destroyed on the new thread, so the
    // handle is released away from the compiling thread.
    if (round.fate == kDroppedElsewhere) std::thread([held = std::move(*compiled)] {}).join();
  }
  // Later compiles may reuse buffers that nothing holds any more; each artifact kept must still
  // hold the bytes it was handed out with.
  for (const auto& [artifact, text] : kept) EXPECT_EQ(artifact.artifact_json.str(), text);
}

TEST(AuthoredCatalogTest, LineAndColumn) {
  // A two-byte UTF-8 sequence, a line break, then two ASCII bytes: five bytes in all.
  const std::string source = "\xC3\xA9\nab";
  struct Case {
    size_t offset, line, column;
  } cases[] = {{0, 1, 1}, {2, 1, 2}, {3, 2, 1}, {4, 2, 2}, {99, 2, 3}};
  for (const Case& c : cases) {
    LineColumn at = offset_to_line_column(source, c.offset);
    EXPECT_EQ(at.line, c.line) << c.offset;
    EXPECT_EQ(at.column, c.column) << c.offset;
  }
}

// The index gives what a scan from the start gives, at every offset of texts
// whose lines are short and long, around the strides it counts by.
TEST(AuthoredCatalogTest, LineIndexAgreesWithAScan) {
  std::mt19937 random(48);
  // ASCII, a line break, UTF-8 sequences of two, three and four bytes, and a short placeable.
  const std::string pieces[] = {"a", "\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "{ a }"};
  for (int round = 0; round < 40; ++round) {
    std::string text;
    const size_t length = random() % 400;
    // Every other round without line breaks: one long line.
    while (text.size() < length) {
      const std::string& piece = pieces[random() % 6];
      if (round % 2 == 0 || piece != "\n") text += piece;
    }
    LineIndex index(text);
    // Also asks one offset past the end, where the index must agree with the scan.
    for (size_t offset = 0; offset <= text.size() + 1; ++offset) {
      LineColumn want = offset_to_line_column(text, offset), got = index.at(offset);
      ASSERT_EQ(got.line, want.line) << round << " " << offset;
      ASSERT_EQ(got.column, want.column) << round << " " << offset;
    }
  }
}

TEST(AuthoredCatalogTest, BidiControlsInLiteralEscapes) {
  EXPECT_TRUE(find_bidi_control("a\\u202Eb"));
  // Lowercase hex digits are accepted as well.
  EXPECT_TRUE(find_bidi_control("\\\\u202e"));
  EXPECT_TRUE(find_bidi_control("\\U002066"));
  EXPECT_TRUE(find_bidi_control("\xE2\x80\x8F"));  // raw U+200F
  EXPECT_FALSE(find_bidi_control("\\u0041"));
  // Neither escape counts: one has a non-hex digit and the other only three digits.
  EXPECT_FALSE(find_bidi_control("\\u20G2\\u202"));
  EXPECT_FALSE(find_bidi_control("\\UD8000A"));  // not a scalar value
}

TEST(AuthoredCatalogTest, DefinitionFallbackLocations) {
  CatalogRecord catalog;
  catalog.path = "a.ftl";
  catalog.source = "x = 1\nhello\t = 2\n";
  I18nError found = error_at_message_definition("I18N_X", "m", catalog, "hello");
  EXPECT_EQ(found.start, 6u);
  EXPECT_EQ(found.end, 11u);
  EXPECT_EQ(found.line, 2u);
  I18nError missing = error_at_message_definition("I18N_X", "m", catalog, "nope");
  EXPECT_EQ(missing.start, 0u);
  // An id with no definition falls back to the start of the source; the expected end of 4 equals
  // the length of "nope".
  EXPECT_EQ(missing.end, 4u);
  EXPECT_EQ(missing.message_id, "nope");
}

// The first failure of a catalog in source order, found the plain way: a
// definition's string literals are checked, then its id against the ids
// defined before it.
struct FirstFailure {
  std::string code;
  size_t start = 0;
  size_t end = 0;
  // Set only for duplicate ids: the offset where the id was first defined.
  std::optional<size_t> first_start;  // of the earlier definition
};

// A plain scan of the parsed entries in source order, stopping at the first failure that
// parse_authored_catalog is expected to report.
std::optional<FirstFailure> first_failure(const CatalogRecord& catalog) {
  fluent::ParseResult parsed =
      fluent::parse_resource(std::make_shared<const std::string>(catalog.source));
  std::map<std::string, size_t> messages;
  std::map<std::string, size_t> terms;
  auto visit = [&](const auto& entry, std::string_view code, std::string name,
                   std::map<std::string, size_t>& seen) -> std::optional<FirstFailure> {
    std::vector<const fluent::Pattern*> patterns;
    // A message's value is optional, while a term always has one.
    if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, fluent::Message>) {
      if (entry.value) patterns.push_back(&*entry.value);
    } else {
      patterns.push_back(&entry.value);
    }
    for (const fluent::Attribute& attribute : entry.attributes) patterns.push_back(&attribute.value);
    for (const fluent::Pattern* pattern : patterns)
      if (auto checked = check_decoded_string_bidi(*pattern, catalog, name); !checked)
        return FirstFailure{std::string(checked.error().code), *checked.error().start,
                            *checked.error().end, std::nullopt};
    const fluent::SourceText& id = entry.id.name;
    // emplace keeps the first offset seen, so a later duplicate points back at the first
    // definition, not at a previous duplicate.
    auto [it, added] = seen.emplace(std::string(id.text()), id.start());
    if (!added) return FirstFailure{std::string(code), id.start(), id.end(), it->second};
    return std::nullopt;
  };
  for (const fluent::Entry& entry : parsed.resource.body) {
    std::optional<FirstFailure> failure;
    if (const auto* message = std::get_if<fluent::Message>(&entry))
      failure = visit(*message, "I18N_DUPLICATE_MESSAGE", std::string(message->id.name.text()),
                      messages);
    else if (const auto* term = std::get_if<fluent::Term>(&entry))
      failure = visit(*term, "I18N_DUPLICATE_TERM", "-" + std::string(term->id.name.text()), terms);
    if (failure) return failure;
  }
  return std::nullopt;
}

// Catalogs of a few ids, defined again and again, some with a bidi control
// in a string literal: the parse reports the first failure in the text, and
// otherwise holds every message and term under its id.
TEST(AuthoredCatalogTest, ReportsTheFirstFailureInSourceOrder) {
  std::mt19937 random(62);
  for (int round = 0; round < 400; ++round) {
    CatalogRecord catalog;
    catalog.path = "a.ftl";
    // Up to 11 entries drawn from 6 message ids and 6 term ids, so duplicates are common.
    const int entries = static_cast<int>(random() % 12);
    for (int i = 0; i < entries; ++i) {
      if (random() % 2) catalog.source += "-";
      catalog.source += "abc"[random() % 3];
      if (random() % 2) catalog.source += "x";
      // About one entry in eight gets a literal with a bidi escape.
      catalog.source += random() % 8 == 0 ? " = { \"\\u202E\" }\n" : " = v\n";
      // Every attribute holds a bidi escape, so a catalog with any attribute always fails.
      if (random() % 4 == 0) catalog.source += "    .attr = { \"\\u2066\" }\n";
    }
    SCOPED_TRACE(catalog.source);
    auto parsed = parse_authored_catalog(catalog);
    std::optional<FirstFailure> expected = first_failure(catalog);
    // The parse succeeds exactly when the plain scan finds no failure.
    ASSERT_EQ(parsed.has_value(), !expected);
    if (expected) {
      const I18nError& error = parsed.error();
      EXPECT_EQ(error.code, expected->code);
      EXPECT_EQ(error.start, expected->start);
      EXPECT_EQ(error.end, expected->end);
      if (expected->first_start) {
        ASSERT_EQ(error.related.size(), 1u);
        EXPECT_EQ(error.related[0].start, *expected->first_start);
      }
      continue;
    }
    size_t held = 0;
    for (const auto& [id, message] : parsed->messages) {
      EXPECT_EQ(id, message.id.name.text());
      // A message's span starts at its id; a term's span starts at the "-" in front of its id.
      EXPECT_EQ(catalog.source.substr(message.span.start, id.size()), id);
      ++held;
    }
    for (const auto& [id, term] : parsed->terms) {
      EXPECT_EQ(id, term.id.name.text());
      EXPECT_EQ(catalog.source.substr(term.span.start, id.size() + 1), "-" + id);
      ++held;
    }
    // With no duplicates every entry is held under its own id, so the counts match.
    EXPECT_EQ(held, static_cast<size_t>(entries));
  }
}

TEST(AuthoredCatalogTest, ParamCommentsThatDeclare) {
  CatalogRecord catalog;
  catalog.path = "a.ftl";
  // Lines cover no space after "@param", extra spaces around the name and the dash, a dash with
  // nothing after it, a name starting with a digit, and a line without "@".
  catalog.source =
      "# @param{Slot} $link - the link markup\n"
      "# @param {Decimal}   $total   -   amount due\n"
      "# @param {int} $x -\n"
      "# @param {int} $1st\n"
      "# param {int} $ignored\n"
      "m = { $link }{ $total }{ $x }\n";
  auto parsed = parse_authored_catalog(catalog);
  ASSERT_TRUE(parsed.has_value());
  const fluent::Message& message = parsed->messages.at("m");
  auto declared = parse_param_comment(catalog, "m", message.comment);
  ASSERT_TRUE(declared.has_value()) << declared.error().message;
  // Four declarations: the "# param" line, lacking "@", declares nothing.
  ASSERT_EQ(declared->size(), 4u);
  EXPECT_EQ(declared->at("link").type_name, "Slot");
  EXPECT_EQ(declared->at("link").description, "the link markup");
  EXPECT_EQ(declared->at("total").description, "amount due");
  // A trailing dash with no text after it gives no description rather than an empty one.
  EXPECT_EQ(declared->at("x").description, std::nullopt);
  EXPECT_EQ(declared->at("1st").type_name, "int");
  // 2 is the offset just past the first line's "# " prefix.
  EXPECT_EQ(declared->at("link").start, 2u);
}

TEST(CompileRequestTest, NamesThatTheArtifactRecordsMustNotBeEmpty) {
  // Object and array forms go through the same field readers.
  const std::pair<std::string, std::string_view> refused[] = {
      {R"([1,["en"],{},[["","en"]],[]])", "package `name`"},
      {R"([1,["en"],{},[{"name":"app","source_locale":""}],[]])", "package `source_locale`"},
      {R"([1,["en"],{},[],[["","app","base",0,"en","",null]]])", "catalog `path`"},
      {R"([1,["en"],{},[],[{"path":"p","package":"app","layer":"","precedence":0,)"
       R"("locale":"en","source":""}]])",
       "catalog `layer`"},
      {R"([1,["en"],{},[],[],[{"artifact_json":"{}","layer":"","precedence":0}]])",
       "link unit `layer`"},
  };
  for (const auto& [text, name] : refused) {
    auto read = read_compile_request(text);
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_NE(read.error().message().find("invalid value: string \"\", expected a non-empty " +
                                          std::string(name) + " at line 1 column "),
              std::string::npos)
        << read.error().message();
  }
  // What the artifact does not record may be empty when read.
  auto read = read_compile_request(
      R"([1,[""],{"":[""]},[{"name":"app","source_locale":"en","exports":[""]}],)"
      R"([{"path":"p","package":"","layer":"base","precedence":0,"locale":"","source":""}],)"
      R"([{"artifact_json":"","layer":"v","precedence":0}]])");
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->catalogs[0].source, "");
}

TEST(LinkUnitTest, DiagnosticLayoutKeepsLengthsAndLineBreaks) {
  // The output keeps the input's byte length: in these cases ASCII characters other than CR and LF
  // become spaces, and line breaks stay in place.
  EXPECT_EQ(diagnostic_layout(""), "");
  EXPECT_EQ(diagnostic_layout("a = \xC3\xA9\n"), "    \xC3\xA9\n");
  // The tab becomes a single space, CR and LF stay, the three-byte sequence is kept, and the
  // four-byte one becomes another four-byte sequence.
  EXPECT_EQ(diagnostic_layout("\t\r\n\xE2\x82\xAC\xF0\x9F\x98\x80"),
            " \r\n\xE2\x82\xAC\xF0\x90\x80\x80");
}

TEST(LinkUnitTest, SourceTextRangesMustMatchTheirText) {
  auto unit_with = [](std::string_view name) {
    // A link unit whose one message id is given by `name`, a source text with its byte range.
    return std::string(R"({"schema_version":1,"compiler_version":"0.1.0","revision":"r","packages":[],)"
                       R"("catalogs":[{"path":"p","package":"a","locale":"en","source_digest":"d",)"
                       R"("diagnostic_layout":"","missing_param_type":"warning","parsed":{"digest":"d",)"
                       R"("messages":{"m":{"id":{"name":)") +
           std::string(name) + R"(},"attributes":[]}},"terms":{}}}]})";
  };
  // "ab" is 2 bytes and the range 3 to 5 is 2 bytes long, so it is accepted.
  EXPECT_TRUE(read_link_unit(unit_with(R"(["ab",3,5])")).has_value());
  // Ranges rejected: 3 to 4 is one byte short, 3 to 2 ends before it starts, and the escaped
  // character is 2 bytes in UTF-8, so 0 to 1 is too short.
  for (std::string_view bad : {R"(["ab",3,4])", R"(["ab",3,2])", R"(["\u00e9",0,1])"}) {
    auto read = read_link_unit(unit_with(bad));
    ASSERT_FALSE(read.has_value()) << bad;
    EXPECT_NE(read.error().message().find("invalid compiled Fluent source range"), std::string::npos);
  }
  // A bare string in place of the text and range tuple fails with a shape error, not a range
  // error.
  auto wrong = read_link_unit(unit_with(R"("ab")"));
  ASSERT_FALSE(wrong.has_value());
  EXPECT_NE(wrong.error().message().find("expected a tuple of size 3"), std::string::npos);
}

}  // namespace
}  // namespace dravo::i18n
