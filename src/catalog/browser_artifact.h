// Browser artifacts: what a browser needs to format chosen messages of one
// requested locale with the JavaScript Fluent runtime.
//
// The request names outputs one by one ("outputs") and whole messages with
// all their attribute outputs ("messages"):
//   {"outputs": ["cart.title"], "messages": ["greeting"]}
// The artifact lists each chosen output's internal id, bundle locale and
// contract, and per bundle locale the part of its generated Fluent text that
// holds the chosen internal messages and every message they reference,
// directly or indirectly, each entry cut with its bytes unchanged:
//   {"schema_version":1,"runtime":"@fluent/bundle@0.19.1","catalog_revision":…,
//    "formats_revision":…,"requested_locale":"en","messages":{…},"bundles":{…},
//    "revision":…}
// The revision is the SHA-256 of the same values as a compact array, so
// equal contents give equal revisions.
#ifndef DRAVO_CATALOG_BROWSER_ARTIFACT_H_
#define DRAVO_CATALOG_BROWSER_ARTIFACT_H_

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_runtime.h"
#include "fluent/syntax_tree.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

inline constexpr std::string_view kBrowserRuntime = "@fluent/bundle@0.19.1";

// Errors, in the order checked: I18N_BROWSER_REQUEST_JSON,
// I18N_BROWSER_LOCALE, I18N_BROWSER_OUTPUT (empty or repeated),
// I18N_BROWSER_MESSAGE (empty, repeated or unknown), I18N_BROWSER_OUTPUT
// (unknown), I18N_BROWSER_BUNDLE, I18N_INTERNAL_JSON.
I18nResult<std::string> browser_artifact_json(const CatalogRuntime& runtime, std::string_view locale,
                                              std::string_view request_json);

// Appends the id of every message reference in the pattern (attributes
// left off), repeats included, as views into the pattern's source text;
// term references are not followed.
using MessageIds = std::vector<std::string_view>;
void collect_pattern_message_references(const fluent::Pattern& pattern, MessageIds& ids);
void collect_expression_message_references(const fluent::Expression& expression, MessageIds& ids);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_BROWSER_ARTIFACT_H_
