// Test support: compile results built by hand, sealed with the revisions a
// compile would give them.
#ifndef DRAVO_CATALOG_CATALOG_TEST_SUPPORT_H_
#define DRAVO_CATALOG_CATALOG_TEST_SUPPORT_H_

#include <string>
#include <string_view>

#include "catalog/compile_result.h"
#include "common/sha256.h"
#include "locale/format_registry_validation.h"

namespace dravo::i18n::testing {

// A manifest entry with complete ownership for the internal id.
inline ManifestEntry entry_for(std::string bundle_locale, std::string internal_id,
                               StringMap contract = {}) {
  ManifestEntry entry;
  entry.owner = "app";
  entry.owner_source_locale = "en";
  entry.definition_path = "app/en.ftl";
  entry.definition_start = 0;
  entry.definition_end = 5;
  entry.definition_line = 1;
  entry.definition_column = 1;
  entry.bundle_locale = std::move(bundle_locale);
  entry.internal_id = std::move(internal_id);
  for (const auto& [name, type] : contract) entry.interface[name].type_name = type;
  entry.contract = std::move(contract);
  entry.selected_layer = "base";
  entry.selected_path = "app/en.ftl";
  return entry;
}

// Sets formats_revision and revision as the compiler would.
inline void seal(CompileResult& result) {
  result.formats_revision = validate_format_registry(result.formats)->formats_revision;
  result.revision = sha256_hex(*artifact_semantic_json(
      result.compiler_version, result.artifacts, result.manifest, result.source_maps,
      result.diagnostics, result.formats, result.formats_revision));
}

inline std::string sealed_text(CompileResult result) {
  seal(result);
  return *write_compile_result(result);
}

}  // namespace dravo::i18n::testing

#endif  // DRAVO_CATALOG_CATALOG_TEST_SUPPORT_H_
