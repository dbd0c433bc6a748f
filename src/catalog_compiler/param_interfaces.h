// Parameter interfaces of public outputs, decided by their owner-source
// definitions: the variables an output's pattern uses with their @param
// types, plus everything its referenced public messages and private terms
// bring in. The contract (name -> type name) is what the manifest records
// and what the pattern compiler types variables by.
#ifndef DRAVO_CATALOG_COMPILER_PARAM_INTERFACES_H_
#define DRAVO_CATALOG_COMPILER_PARAM_INTERFACES_H_

#include <map>
#include <memory>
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
// The walk that followed a reference of `pattern` to `target` (a public
// output, or a term of the same catalog) gets its failure back here: an
// I18N_REFERENCE_DEPTH that no walk located yet was raised for that very
// reference, so it is located at it (the first reference to `target` in
// walk order, the one walked first) with `message_id`, the id of the entry
// whose pattern holds it ("-" and the id for a term), as every other
// authored error is. Any other failure comes back unchanged.
I18nError locate_reference_depth(I18nError error, const fluent::Pattern& pattern,
                                 const ReferenceNode& target, const CatalogRecord& catalog,
                                 std::string_view message_id);
// The same where the walk holds the reference expression itself.
I18nError locate_reference_depth(I18nError error, const fluent::InlineExpression& reference,
                                 const CatalogRecord& catalog, std::string_view message_id);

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

// Where an output's interface stands once a walk found it, for the walks of
// the same compile that ask for the output's table again: an interface
// counted as built in the compile is what the lookup would find, so they
// read it without the lookup.
struct InterfaceEntry;
struct TableMemo {
  InterfaceEntry* entry = nullptr;
};
// As owner_source_parameter_table, through the memo of `key`.
I18nResult<const Contract*> owner_source_parameter_table(const ProjectGraph& graph,
                                                         const OutputKey& key, TableMemo& memo);

// Notes into `requests` (or into nothing, with null) every output whose
// table is asked for from now on, the first time it is asked for: a linker
// records them for each output it links. The version with a memo notes the
// key passed, which must outlive the noting; the other, a copy.
void note_table_requests(const ProjectGraph& graph, TableRequests* requests);

// The source parameter table of the output that the cache holds, or null
// when it was not built into it.
const Contract* cached_parameter_table(const InterfaceCache& cache, const OutputKey& key);

// The graph's interfaces are built within one compile: a walk that reaches
// one built before uses it without walking it again, so whether a reference
// chain is too deep (I18N_REFERENCE_DEPTH) depends on what the compile
// built before the walk. A compiler may go on with the interfaces of an
// earlier compile with the same interface inputs; its results stay those
// of a new compiler, which builds them all in the compile:
//
// - carry_over_interfaces starts a compile on the earlier interfaces. They
//   hold the interface of every public output (the earlier compile linked
//   them all).
// - A walk uses an interface carried over only where a new compiler would
//   reach it without failing, and walks it as a new compiler would
//   otherwise.
// - A compile that takes over what linking an output read and entered,
//   instead of linking it, calls rewalk_linked_output where it would have
//   linked it, with the outputs whose source parameter tables linking it
//   asked for, in order (LinkedLocale::Output::table_requests): the walks
//   of linking it, with their failures. Cheap when the interfaces are
//   carried over and no chain comes near the limit.
void carry_over_interfaces(ProjectGraph& graph, std::shared_ptr<InterfaceCache> earlier);
I18nResult<void> rewalk_linked_output(const ProjectGraph& graph, const OutputKey& key,
                                      const std::vector<OutputKey>& table_requests);

// "Message {} uses ${} without an @param type declaration." warnings for the
// owner-source messages whose catalog asks for them, sorted by path, start
// and message id.
I18nResult<std::vector<CompilerDiagnostic>> resolve_param_types(const ProjectGraph& graph);

// The range of the first use of $name in a message (value first, then the
// attributes), else the message identifier.
fluent::Span first_variable_use(const fluent::Message& message, std::string_view name);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_PARAM_INTERFACES_H_
