// Linking: from the checked catalogs of one compile to the compile result.
//
// For every active locale and every public output, the linker selects the
// definitions through the locale's fallbacks, checks them, compiles their
// patterns into the generated Fluent text of the bundle locale under
// internal ids, writes the manifest entry, maps generated operations back
// to authored text, and finally digests everything into the revision.
#ifndef DRAVO_I18N_CATALOG_LINKER_H_
#define DRAVO_I18N_CATALOG_LINKER_H_

#include <string>
#include <vector>

#include "catalog/compile_result.h"
#include "catalog_compiler/compile_request.h"
#include "catalog_compiler/project_graph.h"

namespace dravo::i18n {

struct CacheCounters {
  size_t parsed = 0;
  size_t reused = 0;
  size_t invalidated = 0;
  size_t evicted = 0;
};

I18nResult<CompileResult> link_compile_output(const CompileRequest& request,
                                              std::vector<CatalogInput> working_list,
                                              std::string formats_revision,
                                              const CacheCounters& counters);

}  // namespace dravo::i18n

#endif  // DRAVO_I18N_CATALOG_LINKER_H_
