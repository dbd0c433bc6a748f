// The revision of a compile result, digested from the written result itself.
//
// The revision is the SHA-256 of the result's semantic JSON, an array of the
// compiler version, artifacts, manifest, source maps, diagnostics, formats
// and formats revision. Each of those is written into the compile result as
// a member value in exactly the same text, so the semantic JSON is put
// together from the written values instead of being written a second time:
//
//   result.revision = kRevisionPlaceholder;
//   auto written = write_marked_compile_result(result);
//   fill_result_revision(*written);  // replaces the placeholder in place
#ifndef DRAVO_CATALOG_COMPILER_RESULT_REVISION_H_
#define DRAVO_CATALOG_COMPILER_RESULT_REVISION_H_

#include <string>
#include <string_view>

#include "catalog/compile_result.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

// As long as a revision: filling it in moves no other byte of the text.
inline constexpr std::string_view kRevisionPlaceholder =
    "0000000000000000000000000000000000000000000000000000000000000000";

// The semantic JSON of a written compile result (the text that
// artifact_semantic_json writes for the same result).
I18nResult<std::string> semantic_json_of_written_result(const MarkedCompileResult& written);

// Digests the semantic JSON and writes the revision over the placeholder;
// returns the revision.
I18nResult<std::string> fill_result_revision(MarkedCompileResult& written);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_RESULT_REVISION_H_
