// The Python class CompiledCatalog of the `i18n` submodule.
//
// Instances come only from CatalogCompiler.compile, which loads the compile
// result it has just written and hands text and runtime over here.
#ifndef DRAVO_BINDING_COMPILED_CATALOG_H_
#define DRAVO_BINDING_COMPILED_CATALOG_H_

#include <memory>
#include <string>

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

}  // namespace dravo::binding

#endif  // DRAVO_BINDING_COMPILED_CATALOG_H_
