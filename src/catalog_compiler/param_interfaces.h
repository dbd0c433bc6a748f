// Parameter interfaces of public outputs, decided by their owner-source
// definitions: the variables an output's pattern uses with their @param
// types, plus everything its referenced public messages and private terms
// bring in. The contract (name -> type name) is what the manifest records
// and what the pattern compiler types variables by.
#ifndef DRAVO_CATALOG_COMPILER_PARAM_INTERFACES_H_
#define DRAVO_CATALOG_COMPILER_PARAM_INTERFACES_H_

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "catalog/compile_result.h"
#include "catalog_compiler/project_graph.h"

namespace dravo::i18n {

using ParameterInterface = std::map<std::string, ParameterMetadata, std::less<>>;
using Contract = StringMap;

// A definition on the path of a recursive walk: a public output, or a
// private term of one catalog.
struct TermNode {
  size_t catalog = 0;
  std::string term;
  friend bool operator==(const TermNode&, const TermNode&) = default;
};
using ReferenceNode = std::variant<OutputKey, TermNode>;
using ReferenceStack = std::vector<ReferenceNode>;

bool stack_holds(const ReferenceStack& stack, const ReferenceNode& node);

// The walks follow references recursively; a path longer than this fails
// with I18N_REFERENCE_DEPTH instead of exhausting the native stack.
inline constexpr size_t kMaxReferenceDepth = 256;

// I18N_REFERENCE_DEPTH when a walk whose path already holds `depth`
// definitions would enter `name` (a display text or "-term").
I18nResult<void> check_reference_depth(size_t depth, std::string_view name);

// Message references of a pattern in walk order, repeats kept.
std::vector<OutputKey> collect_message_references(const fluent::Pattern& pattern);
// Term ids (without "-") in walk order, repeats kept.
std::vector<std::string> collect_term_references(const fluent::Pattern& pattern);
// Fills an empty slot with the range of the first reference to $name (the
// name alone, without "$").
void find_reference_span(const fluent::Pattern& pattern, std::string_view name,
                         std::optional<fluent::Span>& slot);

I18nResult<ParameterInterface> run_owner_source_param_checks(const ProjectGraph& graph,
                                                             const OutputKey& key);
Contract contract_from_interface(const ParameterInterface& interface);
// The contract of the output's interface, kept with the graph's interfaces:
// the walks ask for it wherever the output is reached.
I18nResult<const Contract*> owner_source_parameter_table(const ProjectGraph& graph,
                                                         const OutputKey& key);

// The source parameter table of the output that the cache holds, or null
// when it was not built into it.
const Contract* cached_parameter_table(const InterfaceCache& cache, const OutputKey& key);

// "Message {} uses ${} without an @param type declaration." warnings for the
// owner-source messages whose catalog asks for them, sorted by path, start
// and message id.
I18nResult<std::vector<CompilerDiagnostic>> resolve_param_types(const ProjectGraph& graph);

// The range of the first use of $name in a message (value first, then the
// attributes), else the message identifier.
fluent::Span first_variable_use(const fluent::Message& message, std::string_view name);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_PARAM_INTERFACES_H_
