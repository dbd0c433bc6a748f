/*
 * Checks that load_compiled_artifact accepts texts from write_compile_result, keeps the members a
 * runtime needs, and refuses bad input with a fixed error code and message. It also checks that
 * runtime_of_digested_result, given the runtime made one step earlier, formats each output exactly
 * as a freshly loaded runtime does. sample() gives a one-bundle, one-output result. Each test
 * edits a copy of it and seals it through the test support, so only the check under test can fail.
 * Recompile tests keep the last made runtime in a shared pointer and pass it into the next step.
 */
#include "catalog/catalog_runtime.h"

#include <functional>

#include <gtest/gtest.h>

#include "catalog/catalog_test_support.h"
#include "catalog/message_resolution.h"

namespace dravo::i18n {
namespace {

using testing::entry_for;
using testing::sealed_text;

// The internal id of the only message in sample(); the manifest output "hello" selects it, so
// bundle edits that drop, duplicate or reshape this entry trip the manifest and conflict checks
// below.
constexpr std::string_view kHello = "dravo-00000000000000000001";

// Unsealed, with empty revisions: callers seal after their own edits, through sealed_text or
// testing::seal, so the stored revisions match the edited contents.
CompileResult sample() {
  CompileResult result;
  result.artifacts["en"] = std::string(kHello) + " = Hello\n";
  result.manifest["en"]["hello"] = entry_for("en", std::string(kHello));
  return result;
}

// Expects the load to fail. If it succeeds, the EXPECT_FALSE records that, and a default error is
// returned instead of calling error() on a success value, so the caller's checks on the code fail
// too.
I18nError load_error(const std::string& text) {
  auto loaded = load_compiled_artifact(text);
  EXPECT_FALSE(loaded);
  return loaded ? I18nError{} : loaded.error();
}

TEST(CatalogRuntimeTest, LoadsAndKeepsWhatTheRuntimeNeeds) {
  CompileResult result = sample();
  result.artifacts["de"] = "dravo-00000000000000000002 = Hallo\n";
  result.formats.number["plain"] = {};
  // sealed_text seals a copy, which leaves result itself unsealed until testing::seal below. The
  // newline appended after the JSON shows that trailing whitespace is accepted, unlike the
  // trailing "x" in the next test.
  std::string text = sealed_text(result);
  auto runtime = load_compiled_artifact(text + "\n");
  ASSERT_TRUE(runtime) << runtime.error().message;
  // Sealing the same contents here reproduces the revisions the loaded text carries, so the two
  // can be compared.
  testing::seal(result);
  EXPECT_EQ(runtime->revision, result.revision);
  EXPECT_EQ(runtime->formats_revision, result.formats_revision);
  // The corpus holds the bundles in key order, "de" before "en", with an empty line between each
  // bundle's own text.
  EXPECT_EQ(runtime->corpus, "dravo-00000000000000000002 = Hallo\n\n" + std::string(kHello) + " = Hello\n");
  EXPECT_EQ(runtime->bundles.size(), 2u);  // an unselected bundle is loaded too
  EXPECT_EQ(runtime->manifest, result.manifest);
  EXPECT_TRUE(runtime->formats.number.contains("plain"));
}

TEST(CatalogRuntimeTest, EmptyCatalogLoads) {
  auto runtime = load_compiled_artifact(sealed_text(CompileResult{}));
  ASSERT_TRUE(runtime);
  EXPECT_TRUE(runtime->corpus.empty());
  EXPECT_TRUE(runtime->bundles.empty());
}

// With both the schema and the compiler version wrong, only the schema error is reported. Once the
// schema is right, the compiler version is checked. A sound header followed by extra text fails as
// JSON.
TEST(CatalogRuntimeTest, HeaderChecksComeFirstInOrder) {
  CompileResult result = sample();
  result.schema_version = 2;
  result.compiler_version = "0.2.0";
  I18nError error = load_error(sealed_text(result));
  EXPECT_EQ(error.code, "I18N_ARTIFACT_VERSION");
  EXPECT_EQ(error.message, "expected compiled schema 1, got 2");

  result.schema_version = 1;
  error = load_error(sealed_text(result));
  EXPECT_EQ(error.code, "I18N_COMPILER_VERSION");
  EXPECT_EQ(error.message,
            "artifact compiler version \"0.2.0\" does not match runtime version \"0.1.0\"");

  error = load_error(sealed_text(sample()) + "x");
  EXPECT_EQ(error.code, "I18N_ARTIFACT_JSON");
  EXPECT_TRUE(error.message.starts_with("invalid compiled artifact: trailing characters at line 1"))
      << error.message;
}

// Each edit is made after sealing and written without resealing, so the stored revisions are those
// of the unedited result.
TEST(CatalogRuntimeTest, RevisionsAreChecked) {
  CompileResult result = sample();
  testing::seal(result);

  CompileResult edited = result;
  edited.artifacts["en"] = std::string(kHello) + " = Hellp\n";
  // Only the artifact text changed, so formats_revision still matches and the semantic revision is
  // what fails.
  I18nError error = load_error(*write_compile_result(edited));
  EXPECT_EQ(error.code, "I18N_ARTIFACT_REVISION");
  EXPECT_EQ(error.message, "compiled artifact revision does not match its semantic contents");

  edited = result;
  // seal hashes artifact_semantic_json, which takes no stats, so changing them leaves the revision
  // valid.
  edited.stats.parsed_catalogs = 42;  // outside the revision
  EXPECT_TRUE(load_compiled_artifact(*write_compile_result(edited)));

  edited = result;
  edited.formats.number["plain"] = {};
  // A new profile changes what formats_revision is derived from, so the stored one no longer
  // matches.
  error = load_error(*write_compile_result(edited));
  EXPECT_EQ(error.code, "I18N_FORMAT_REVISION");

  edited = result;
  edited.formats.number["bad name"] = {};
  // An invalid profile name is reported by its own code rather than as a format revision mismatch,
  // although the registry also changed.
  error = load_error(*write_compile_result(edited));
  EXPECT_EQ(error.code, "I18N_FORMAT_PROFILE_NAME");
}

TEST(CatalogRuntimeTest, ManifestAndBundleChecks) {
  struct Case {
    std::function<void(CompileResult&)> edit;
    std::string_view code;
    std::string message;
  };
  const std::string hello(kHello);
  // In order, these edits give the manifest a non-canonical locale key, an invalid locale key, an
  // entry pointing at an absent bundle, a contract parameter with no matching interface entry, an
  // empty definition span (start 0, end 0), an empty selected path, an invalid artifact key,
  // unparsable bundle text, a duplicate message id, a message with only an attribute, and a term
  // in place of the message. The last two show that only a message with a value counts as present.
  const Case cases[] = {
      {[](CompileResult& r) { r.manifest["en-us"] = r.manifest["en"]; }, "I18N_LOCALE_NONCANONICAL",
       "artifact manifest locale must use canonical locale \"en-US\", got \"en-us\""},
      {[](CompileResult& r) { r.manifest["en_US"] = {}; }, "I18N_LOCALE_INVALID",
       "artifact manifest locale contains invalid locale \"en_US\": "},
      {[](CompileResult& r) { r.manifest["en"]["hello"].bundle_locale = "fr"; },
       "I18N_ARTIFACT_MANIFEST", "manifest output \"hello\" selects missing bundle \"fr\""},
      {[](CompileResult& r) { r.manifest["en"]["hello"].contract["n"] = "int"; },
       "I18N_ARTIFACT_INTERFACE", "manifest output \"hello\" has conflicting contract metadata"},
      {[](CompileResult& r) { r.manifest["en"]["hello"].definition_end = 0; },
       "I18N_ARTIFACT_MANIFEST", "manifest output \"hello\" has incomplete ownership metadata"},
      {[](CompileResult& r) { r.manifest["en"]["hello"].selected_path.clear(); },
       "I18N_ARTIFACT_MANIFEST", "manifest output \"hello\" has incomplete ownership metadata"},
      {[](CompileResult& r) { r.artifacts["en_x"] = ""; }, "I18N_ARTIFACT_LOCALE",
       "invalid artifact locale \"en_x\": "},
      {[&](CompileResult& r) { r.artifacts["en"] += "oops {\n"; }, "I18N_ARTIFACT_SOURCE",
       "invalid linked artifact: [ParseError { start: "},
      {[&](CompileResult& r) { r.artifacts["en"] += hello + " = Again\n"; }, "I18N_ARTIFACT_CONFLICT",
       "artifact resource conflict: [OverrideError { kind: Message, id: \"" + hello + "\" }]"},
      {[&](CompileResult& r) { r.artifacts["en"] = hello + " =\n    .a = A\n"; },
       "I18N_ARTIFACT_MANIFEST",
       "manifest output \"hello\" for \"en\" selects missing internal message \"" + hello + "\""},
      {[&](CompileResult& r) { r.artifacts["en"] = "-" + hello + " = A\n"; },
       "I18N_ARTIFACT_MANIFEST",
       "manifest output \"hello\" for \"en\" selects missing internal message \"" + hello + "\""},
  };
  for (const Case& c : cases) {
    CompileResult result = sample();
    c.edit(result);
    // Sealing after each edit keeps the revisions valid, so the loader reaches the check each case
    // aims at.
    I18nError error = load_error(sealed_text(result));
    EXPECT_EQ(error.code, c.code) << c.message;
    // Only message prefixes are compared, since parser errors and invalid-locale messages continue
    // with detail.
    EXPECT_TRUE(error.message.starts_with(c.message)) << error.message;
    // Errors from loading an artifact carry no source path, offset or message id.
    EXPECT_FALSE(error.path || error.start || error.message_id);
  }
}

TEST(CatalogRuntimeTest, ArtifactKeysNeedOnlyParse) {
  CompileResult result = sample();
  // Artifact keys are only parsed, not required to be canonical: "en-us" loads here, though the
  // same spelling as a manifest key is refused above. A bundle that no output selects is accepted
  // too.
  result.artifacts["en-us"] = "x = y\n";
  EXPECT_TRUE(load_compiled_artifact(sealed_text(result)));
}

// A bundle whose messages reach others through chains of references, to
// terms and to attributes, edited one step at a time. The runtime made from
// the last one must format every output as a runtime loaded afresh does.
TEST(CatalogRuntimeTest, RecompiledRuntimesFormatAsLoadedOnes) {
  // a reaches -t through b and c, e reads the attribute d.title and the term attribute -t.kind, f
  // only holds the words "c b a -t", and g selects on $x between a message and the term.
  const std::string base =
      "-t = Dravo\n"
      "c = C { -t }\n"
      "b = B { c }\n"
      "a = A { b }\n"
      "d = D { DRAVO_TEXT($x) }\n"
      "    .title = Title\n"
      "e = E { d.title } { -t.kind ->\n"
      "    [k] kind\n"
      "   *[other] none\n"
      "}\n"
      "f = F c b a -t\n"
      "g = { DRAVO_TEXT($x) } { $x -> \n"
      "    [one] { a }\n"
      "   *[other] { -t }\n"
      "}\n";
  // Replaces the first occurrence of `from` in base, so each `from` must occur there; every step
  // is an edit of base, not of the step before it.
  auto edit = [&](std::string_view from, std::string_view to) {
    std::string text = base;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // base returns twice, so a runtime is also made from an edited predecessor back to the original
  // text.
  const std::string steps[] = {
      base,
      edit("-t = Dravo", "-t = Dravo!"),                   // a term every chain reaches
      edit("c = C { -t }", "c = C2 { -t }"),               // the end of a chain
      base,
      edit("    .title = Title", "    .title = Titel"),    // an attribute referenced
      edit("-t = Dravo", "-t = Dravo\n    .kind = k"),    // an attribute that was missing
      edit("a = A { b }", "a = A { b } { c }"),            // a message reached by a select
      edit("f = F c b a -t", "f = F -t a b c"),            // lookalike words only
      edit("b = B { c }", "b = B { -t }") + "h = H\n",     // an entry more
      base,
      edit("d = D { DRAVO_TEXT($x) }", "d = D { DRAVO_TEXT($x) }!"),
  };
  // "d.title" is an attribute output; it maps to internal id "d" and is formatted with attribute
  // name "title".
  const std::string outputs[] = {"a", "b", "c", "d", "d.title", "e", "f", "g"};
  // A fresh result per call, so the made and loaded runtimes never share a CompileResult; only d
  // and g declare x, as "str".
  auto result_of = [&](const std::string& text) {
    CompileResult result;
    result.formats.number["plain"] = {};
    result.artifacts["en"] = text;
    for (const std::string& output : outputs) {
      const bool takes_x = output == "d" || output == "g";
      const std::string id = output == "d.title" ? "d" : output;
      result.manifest["en"][output] =
          testing::entry_for("en", id, takes_x ? StringMap{{"x", "str"}} : StringMap{});
    }
    testing::seal(result);
    return result;
  };
  // Each output is formatted with x as "one" and as "two", so g takes both select branches.
  // Failures become "error CODE", so both runtimes must fail the same way too.
  auto formatted = [&](const CatalogRuntime& runtime) {
    std::vector<std::string> out;
    for (const std::string& output : outputs) {
      const bool takes_x = output == "d" || output == "g";
      const bool attribute = output == "d.title";
      for (std::string_view x : {"one", "two"}) {
        const std::string args =
            takes_x ? "{\"x\":{\"type\":\"str\",\"value\":\"" + std::string(x) + "\"}}" : "{}";
        const auto name = attribute ? std::optional<std::string_view>("title") : std::nullopt;
        auto text = format_message(runtime, "en", attribute ? "d" : output, args, name);
        out.push_back(text ? std::string(text->text()) : "error " + std::string(text.error().code));
      }
    }
    return out;
  };
  // Empty at first, so the first step is made with no earlier runtime to reuse.
  std::shared_ptr<const CatalogRuntime> last;
  for (const std::string& text : steps) {
    auto fresh = load_compiled_artifact(*write_compile_result(result_of(text)));
    ASSERT_TRUE(fresh) << fresh.error().message;
    auto made = runtime_of_digested_result(result_of(text), last.get());
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_EQ(formatted(*made), formatted(*fresh)) << text;
    // The made runtime becomes the earlier runtime of the next step; it is moved in, so `made`
    // must not be used after this.
    last = std::make_shared<const CatalogRuntime>(std::move(*made));
  }
}

TEST(CatalogRuntimeTest, RecompiledRuntimesKeepPlansOfRemadeEntries) {
  const std::string base =
      "-t = Dravo\n"
      "a = A { b }\n"
      "b = B { -t }\n"
      "c = C { $x } { -t }\n"
      "d = D\n";
  std::string edited = base;
  // Changes only d's text, so a, b and c read the same bytes in both versions.
  edited.replace(edited.find("d = D"), 5, "d = D2");
  const std::string outputs[] = {"a", "b", "c", "d"};
  // Entries remade for the same messages, as a shifted source gives them.
  auto result_of = [&](const std::string& text, size_t line) {
    CompileResult result;
    result.formats.number["plain"] = {};
    result.artifacts["en"] = text;
    for (const std::string& output : outputs) {
      ManifestEntry entry = testing::entry_for(
          "en", output, output == "c" ? StringMap{{"x", "str"}} : StringMap{});
      entry.definition_line = line;
      result.manifest["en"][output] = std::move(entry);
    }
    testing::seal(result);
    return result;
  };
  // Returns the plan pointer, or null if the output was not prepared, so plans can be compared by
  // identity.
  auto plan_of = [](const CatalogRuntime& runtime, const std::string& output) {
    const PreparedOutput* prepared = runtime.prepared.find("en", output);
    return prepared ? prepared->plan : nullptr;
  };
  auto first = runtime_of_digested_result(result_of(base, 1), nullptr);
  ASSERT_TRUE(first) << first.error().message;
  auto second = runtime_of_digested_result(result_of(edited, 1), &*first);
  ASSERT_TRUE(second) << second.error().message;
  // The same bundle text with every entry remade, twice over.
  auto third = runtime_of_digested_result(result_of(edited, 3), &*second);
  ASSERT_TRUE(third) << third.error().message;
  auto fourth = runtime_of_digested_result(result_of(edited, 5), &*third);
  ASSERT_TRUE(fourth) << fourth.error().message;
  auto fresh = load_compiled_artifact(*write_compile_result(result_of(edited, 5)));
  ASSERT_TRUE(fresh) << fresh.error().message;
  for (const std::string& output : outputs) {
    SCOPED_TRACE(output);
    // d's text changed in the second step, so its plan dates from there; the others' plans date
    // from the first.
    const CatalogRuntime& planned = output == "d" ? *second : *first;
    ASSERT_NE(plan_of(planned, output), nullptr);
    // Pointer equality: a plan is carried over, not rebuilt, when only the entry's position
    // metadata changed.
    EXPECT_EQ(plan_of(*third, output), plan_of(planned, output));
    EXPECT_EQ(plan_of(*fourth, output), plan_of(planned, output));
    const std::string args =
        output == "c" ? "{\"x\":{\"type\":\"str\",\"value\":\"v\"}}" : "{}";
    auto made = format_message(*fourth, "en", output, args, std::nullopt);
    auto loaded = format_message(*fresh, "en", output, args, std::nullopt);
    // Reused plans must still format as a runtime loaded afresh from the same final result.
    ASSERT_TRUE(made && loaded);
    EXPECT_EQ(made->text(), loaded->text());
  }
}

TEST(CatalogRuntimeTest, RecompiledRuntimesFollowLongChains) {
  // m0 names the term; each later message names the one before it, and
  // "w" only a lookalike word. Chains past the longest followed by name
  // fall back to checking each message's plan.
  for (size_t length : {3, 20, 300}) {
    SCOPED_TRACE(length);
    auto text_of = [&](std::string_view term) {
      std::string text = "-t = " + std::string(term) + "\nm0 = M { -t }\n";
      for (size_t at = 1; at < length; ++at) {
        text += "m" + std::to_string(at) + " = M { m" + std::to_string(at - 1) + " }\n";
      }
      // w names the last message only as a plain word, which must not count as a reference.
      return text + "w = m" + std::to_string(length - 1) + " words\n";
    };
    auto result_of = [&](const std::string& text) {
      CompileResult result;
      result.formats.number["plain"] = {};
      result.artifacts["en"] = text;
      for (size_t at = 0; at < length; ++at) {
        const std::string id = "m" + std::to_string(at);
        result.manifest["en"][id] = testing::entry_for("en", id);
      }
      result.manifest["en"]["w"] = testing::entry_for("en", "w");
      testing::seal(result);
      return result;
    };
    std::shared_ptr<const CatalogRuntime> last;
    // "Two" repeats, so one step has no change at all, between steps that change the term every
    // chain ends in.
    for (std::string_view term : {"One", "Two", "Two", "Three"}) {
      const std::string text = text_of(term);
      auto made = runtime_of_digested_result(result_of(text), last.get());
      ASSERT_TRUE(made) << made.error().message;
      auto fresh = load_compiled_artifact(*write_compile_result(result_of(text)));
      ASSERT_TRUE(fresh) << fresh.error().message;
      // Checked outputs: the head of the chain, its far end, and the lookalike message w.
      for (const std::string& output : {std::string("m0"), "m" + std::to_string(length - 1),
                                       std::string("w")}) {
        // A chain too deep to format fails alike in both.
        auto formatted = [&](const CatalogRuntime& runtime) {
          auto text = format_message(runtime, "en", output, "{}", std::nullopt);
          return text ? std::string(text->text()) : "error " + std::string(text.error().code);
        };
        // The term is printed with the output so a failure shows which step differed.
        EXPECT_EQ(formatted(*made), formatted(*fresh)) << output << " " << term;
      }
      last = std::make_shared<const CatalogRuntime>(std::move(*made));
    }
  }
}

TEST(CheckCanonicalLocaleTest, AcceptsOnlyTheCanonicalSpelling) {
  // Canonical tags, including one with a script subtag, pass unchanged.
  EXPECT_TRUE(check_canonical_locale("en-US", "request locale"));
  EXPECT_TRUE(check_canonical_locale("sr-Latn", "request locale"));
  // An alias is refused, and the message names the canonical spelling.
  auto alias = check_canonical_locale("iw", "request locale");
  ASSERT_FALSE(alias);
  EXPECT_EQ(alias.error().message, "request locale must use canonical locale \"he\", got \"iw\"");
  // An empty tag is invalid, not a non-canonical spelling.
  auto invalid = check_canonical_locale("", "request locale");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().code, "I18N_LOCALE_INVALID");
}

}  // namespace
}  // namespace dravo::i18n
