// Source analysis for editors: one authored catalog checked as a compile
// would check it (plus the @param checks of its messages), and the places
// where its messages, attributes and terms are defined and referenced.
//
//   analyze_source("app/en.ftl", "hello = { -brand }\n-brand = Dravo\n")
//   -> {"schema_version":1,
//       "definitions":[{"kind":"message","token":"hello","start":0,"end":5},
//                      {"kind":"term","token":"-brand","start":20,"end":25}],
//       "references":[{"kind":"term","token":"-brand","start":11,"end":16}]}
//
// Also the pattern walks that the compiler's interface checks share.
#ifndef DRAVO_CATALOG_COMPILER_SOURCE_ANALYSIS_H_
#define DRAVO_CATALOG_COMPILER_SOURCE_ANALYSIS_H_

#include <string>
#include <string_view>
#include <vector>

#include "catalog_compiler/authored_catalog.h"
#include "fluent/syntax_tree.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

I18nResult<std::string> analyze_source(std::string_view path, std::string_view source);

struct AnalysisToken {
  std::string kind;   // "message", "attribute" or "term"
  std::string token;  // id, "id.attribute" or "-term"
  size_t start = 0;
  size_t end = 0;
};

// Appends the message and term references of a pattern, in walk order.
void collect_entry_references(const fluent::Pattern& pattern, std::vector<AnalysisToken>& list);

// The names of the variables a pattern uses, ascending, without repeats.
std::vector<std::string> pattern_variable_names(const fluent::Pattern& pattern);

// The variables used by a message's value and attributes, ascending.
std::vector<std::string> message_variable_names(const fluent::Message& message);

// I18N_PARAM_UNUSED for the first declared name (ascending) that the
// message's value and attributes never use.
I18nResult<void> check_unused_params(const fluent::Message& message, const DeclaredTypes& declared,
                                     const CatalogRecord& catalog);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_SOURCE_ANALYSIS_H_
