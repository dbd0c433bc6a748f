// Link units: the portable, pre-checked form of a set of authored catalogs.
//
// A unit carries the packages of the request that made it and, per catalog,
// its parsed messages and terms (the type-tagged syntax tree with source
// ranges), the digest of its source and a diagnostic layout that keeps every
// offset, line and column of the source but none of its characters. The
// revision, a digest over the re-written packages and catalogs, protects it
// against edits; the layout, not the source, is what later errors point at.
#ifndef DRAVO_CATALOG_COMPILER_LINK_UNIT_H_
#define DRAVO_CATALOG_COMPILER_LINK_UNIT_H_

#include <string>
#include <string_view>
#include <vector>

#include "catalog_compiler/authored_catalog.h"
#include "catalog_compiler/compile_request.h"
#include "common/json_error.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

struct LinkCatalog {
  std::string path;
  std::string package;
  std::string locale;
  std::string source_digest;
  std::string diagnostic_layout;
  MissingParamType missing_param_type = MissingParamType::kWarning;
  ParsedCatalog parsed;
};

struct LinkUnit {
  uint32_t schema_version = 1;
  std::string compiler_version;
  std::string revision;
  std::vector<PackageSpec> packages;
  std::vector<LinkCatalog> catalogs;
};

// Each character becomes one of the same UTF-8 length: LF and CR stay, other
// ASCII becomes a space, longer ones U+00E9, U+20AC or U+10000.
std::string diagnostic_layout(std::string_view source);

I18nResult<std::string> link_unit_revision(const std::vector<PackageSpec>& packages,
                                           const std::vector<LinkCatalog>& catalogs);
I18nResult<std::string> write_link_unit(const LinkUnit& unit);

// Shape only; the compile driver verifies versions, revision and digests.
json::Result<LinkUnit> read_link_unit(std::string_view text);

// I18N_BIDI_CONTROL_CATALOG for a bidi control in a text element or a
// decoded string literal of the unit's catalog, located on its layout.
I18nResult<void> recheck_link_unit_bidi(const LinkCatalog& catalog);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_LINK_UNIT_H_
