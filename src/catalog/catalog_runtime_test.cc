#include "catalog/catalog_runtime.h"

#include <functional>

#include <gtest/gtest.h>

#include "catalog/catalog_test_support.h"

namespace dravo::i18n {
namespace {

using testing::entry_for;
using testing::sealed_text;

constexpr std::string_view kHello = "dravo-00000000000000000001";

CompileResult sample() {
  CompileResult result;
  result.artifacts["en"] = std::string(kHello) + " = Hello\n";
  result.manifest["en"]["hello"] = entry_for("en", std::string(kHello));
  return result;
}

I18nError load_error(const std::string& text) {
  auto loaded = load_compiled_artifact(text);
  EXPECT_FALSE(loaded);
  return loaded ? I18nError{} : loaded.error();
}

TEST(CatalogRuntimeTest, LoadsAndKeepsWhatTheRuntimeNeeds) {
  CompileResult result = sample();
  result.artifacts["de"] = "dravo-00000000000000000002 = Hallo\n";
  result.formats.number["plain"] = {};
  std::string text = sealed_text(result);
  auto runtime = load_compiled_artifact(text + "\n");
  ASSERT_TRUE(runtime) << runtime.error().message;
  testing::seal(result);
  EXPECT_EQ(runtime->revision, result.revision);
  EXPECT_EQ(runtime->formats_revision, result.formats_revision);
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

TEST(CatalogRuntimeTest, RevisionsAreChecked) {
  CompileResult result = sample();
  testing::seal(result);

  CompileResult edited = result;
  edited.artifacts["en"] = std::string(kHello) + " = Hellp\n";
  I18nError error = load_error(*write_compile_result(edited));
  EXPECT_EQ(error.code, "I18N_ARTIFACT_REVISION");
  EXPECT_EQ(error.message, "compiled artifact revision does not match its semantic contents");

  edited = result;
  edited.stats.parsed_catalogs = 42;  // outside the revision
  EXPECT_TRUE(load_compiled_artifact(*write_compile_result(edited)));

  edited = result;
  edited.formats.number["plain"] = {};
  error = load_error(*write_compile_result(edited));
  EXPECT_EQ(error.code, "I18N_FORMAT_REVISION");

  edited = result;
  edited.formats.number["bad name"] = {};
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
    I18nError error = load_error(sealed_text(result));
    EXPECT_EQ(error.code, c.code) << c.message;
    EXPECT_TRUE(error.message.starts_with(c.message)) << error.message;
    EXPECT_FALSE(error.path || error.start || error.message_id);
  }
}

TEST(CatalogRuntimeTest, ArtifactKeysNeedOnlyParse) {
  CompileResult result = sample();
  result.artifacts["en-us"] = "x = y\n";
  EXPECT_TRUE(load_compiled_artifact(sealed_text(result)));
}

TEST(CheckCanonicalLocaleTest, AcceptsOnlyTheCanonicalSpelling) {
  EXPECT_TRUE(check_canonical_locale("en-US", "request locale"));
  EXPECT_TRUE(check_canonical_locale("sr-Latn", "request locale"));
  auto alias = check_canonical_locale("iw", "request locale");
  ASSERT_FALSE(alias);
  EXPECT_EQ(alias.error().message, "request locale must use canonical locale \"he\", got \"iw\"");
  auto invalid = check_canonical_locale("", "request locale");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().code, "I18N_LOCALE_INVALID");
}

}  // namespace
}  // namespace dravo::i18n
