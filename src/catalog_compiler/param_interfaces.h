// Parameter interfaces of public outputs, decided by their owner-source
// definitions: the variables an output's pattern uses with their @param
// types, plus everything its referenced public messages and private terms
// bring in. The contract (name -> type name) is what the manifest records
// and what the pattern compiler types variables by.
#ifndef DRAVO_CATALOG_COMPILER_PARAM_INTERFACES_H_
#define DRAVO_CATALOG_COMPILER_PARAM_INTERFACES_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// The depth limit.
//
// A definition's height is the number of definitions on its longest chain of
// references, itself included. An output whose height passes
// kMaxReferenceDepth is refused, whatever order its references are written,
// its messages listed or its walks take them in: every walk keeps the height
// of each definition it leaves and fails once the definitions on its path
// above a definition plus that definition's height pass the limit, which
// never happens before the output's own height passes it. A walk also stops
// going deeper at the limit, so that recursion stays bounded; a path that
// long is a chain that long.
inline constexpr size_t kMaxReferenceDepth = 256;

// What a walk fails with on depth, to its root: the root (the output or
// definition the walk started at) names the refused chain with
// refuse_deepest_chain, as its walk order must not decide which chain that
// is.
I18nError chain_too_deep();
bool is_chain_too_deep(const I18nError& error);

// I18N_REFERENCE_DEPTH when a walk whose path already holds `depth`
// definitions would enter `name` (a display text or "-term"): the bound of
// the Slot walk, which walks a translation graph whose height its selection
// walk already checked.
I18nResult<void> check_reference_depth(size_t depth, std::string_view name);

// The definition a chain search reads at a node of the graph it searches:
// its pattern (null when the node is not defined there) and catalog.
struct ChainStep {
  const fluent::Pattern* pattern = nullptr;
  size_t catalog = 0;
};
using ChainLookup = std::function<ChainStep(const ReferenceNode&)>;

// The refusal of a root whose walk failed on depth, decided by the graph
// alone. The chain it names is the least of the root's chains of
// kMaxReferenceDepth + 1 definitions, comparing the names of their
// definitions one after another (a message by its display text, a term as
// "-" and its id): from the root, each step takes the first by name of the
// references through which a chain can still reach that length. The error,
// "reference chain to {} is deeper than 256 definitions", names the chain's
// last definition and is located at the first reference to it in the
// definition before it, the limit-th, with that definition's message id
// ("-" and the id for a term). Over 300 messages m{i} = { m{i-2} } { m{i-1} },
// in either order of the two references, m256 is the first output in key
// order whose height (257) passes the limit; its least chain is m256, m255,
// ..., m0, refused at "m0" in m1.
//
// The search follows the references of `lookup`'s definitions, without
// recursion. `missing` is the first reference it met that has no definition
// (references taken by name); a caller that skips incomplete graphs asks
// for it first. A graph that holds a cycle gives its I18N_REFERENCE_CYCLE,
// named after the first definition the search met again.
struct ChainVerdict {
  std::optional<ReferenceNode> missing;
  I18nError error;
};
ChainVerdict refuse_deepest_chain(const ProjectGraph& graph, const ReferenceNode& root,
                                  const ChainLookup& lookup);
// Where a walk of the owner-source definitions failed on depth below `key`.
I18nError refuse_deepest_source_chain(const ProjectGraph& graph, const OutputKey& key);

// Locates an unlocated I18N_REFERENCE_DEPTH at `reference` in `catalog`,
// with `message_id`; any other failure comes back unchanged.
I18nError locate_reference_depth(I18nError error, const fluent::InlineExpression& reference,
                                 const CatalogRecord& catalog, std::string_view message_id);

// The first reference to `target` in `pattern`, in walk order, or null.
const fluent::InlineExpression* find_reference(const fluent::Pattern& pattern,
                                               const ReferenceNode& target);

// What the walks read of a pattern, in one walk of it: the variables it
// names (ascending, no repeats), and the messages (id and attribute) and
// terms (without "-") it references, in walk order, repeats kept. The
// texts are views into the pattern. The walks read every definition they
// enter: reading into the lists of an earlier read reuses what they grew.
struct PatternReads {
  std::vector<std::string_view> variables;
  std::vector<std::pair<std::string_view, std::optional<std::string_view>>> messages;
  std::vector<std::string_view> terms;
};
void read_pattern(const fluent::Pattern& pattern, PatternReads& reads);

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
// one built before uses it without walking it again, its height standing
// for the chains below it. A compiler may go on with the interfaces of an
// earlier compile with the same interface inputs; its results stay those of
// a new compiler, which builds them all in the compile:
//
// - carry_over_interfaces starts a compile on the earlier interfaces. They
//   hold the interface of every public output (the earlier compile linked
//   them all).
// - A walk uses an interface carried over as one built in the compile: it
//   was walked with the same inputs, and its height decides the depth.
// - A compile that takes over what linking an output read and entered,
//   instead of linking it, calls rewalk_linked_output where it would have
//   linked it, with the outputs whose source parameter tables linking it
//   asked for, in order (LinkedLocale::Output::table_requests): the walks
//   of linking it, with their failures. Cheap when the interfaces are
//   carried over.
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
