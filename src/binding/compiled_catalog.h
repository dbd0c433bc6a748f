// The Python class CompiledCatalog of the `i18n` submodule.
//
// Instances come only from CatalogCompiler.compile, which loads the compile
// result it has just written and hands text and runtime over here.
#ifndef DRAVO_BINDING_COMPILED_CATALOG_H_
#define DRAVO_BINDING_COMPILED_CATALOG_H_

#include <memory>
#include <string>
#include <vector>

#include "binding/errors.h"
#include "catalog/catalog_runtime.h"

namespace dravo::binding {

// A new CompiledCatalog holding the compile result text (returned unchanged
// by artifact_json()) and its loaded runtime.
PyResult<Ref> new_compiled_catalog(std::string artifact_json, i18n::CatalogRuntime runtime);
// The same with a runtime that other catalogs of the same result share.
PyResult<Ref> new_compiled_catalog(std::string artifact_json,
                                   std::shared_ptr<const i18n::CatalogRuntime> runtime);
// The same with a text that others hold too and nobody changes.
PyResult<Ref> new_compiled_catalog(std::shared_ptr<const std::string> artifact_json,
                                   std::shared_ptr<const i18n::CatalogRuntime> runtime);

// The strs a catalog makes for the constant texts of its runtime's prepared
// tables (one per table, by index of the table's outputs, null for an
// output without one), which a catalog of a later runtime that shares a
// table takes over instead of making them again: a recompile then makes
// strs only for the locales its change reached. Holds strs, so it is
// changed and let go of only with the host's lock held.
struct ConstantTextCache {
  struct TableTexts {
    std::shared_ptr<const i18n::PreparedLocale> table;
    std::shared_ptr<const std::vector<Ref>> texts;
  };
  std::vector<TableTexts> tables;  // of the catalog made last
};

// The same, taking the strs of tables that `cache` holds and leaving those
// of the new catalog there.
PyResult<Ref> new_compiled_catalog(std::shared_ptr<const std::string> artifact_json,
                                   std::shared_ptr<const i18n::CatalogRuntime> runtime,
                                   ConstantTextCache& cache);

}  // namespace dravo::binding

#endif  // DRAVO_BINDING_COMPILED_CATALOG_H_
