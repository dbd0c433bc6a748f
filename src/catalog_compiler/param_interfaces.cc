#include "catalog_compiler/param_interfaces.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "catalog_compiler/number_index.h"
#include "catalog_compiler/source_analysis.h"
#include "common/quote_text.h"

namespace dravo::i18n {

// The interface of one public output or private term, with the height of
// what its walk reached: the cache holds them for as long as the interface
// inputs stay the same, from compile to compile.
struct InterfaceEntry {
  ParameterInterface interface;
  std::optional<Contract> contract;  // once owner_source_parameter_table asked for it
  // The length of the longest reference path below it: 0 when it
  // references nothing.
  size_t height = 0;
  // The last compile in which it counts as built (see reuse_entry).
  uint64_t built_in = 0;
  // The last round of table requests that noted it (see note_table_requests).
  uint64_t noted_in = 0;
};

// A walk that reaches an interface built before uses it without walking it
// again; its height says whether the chain through it passes the depth
// limit. A compiler keeps the cache across compiles with the same interface
// inputs, and tells the entries counted as built in the current compile
// (those a walk of this compile built or reached) from those carried over,
// whose tables a lookup walks to before it reads them.
//
// The outputs are hashed: every output linked looks its entry up, and an
// ordered map of tens of thousands of keys spends each lookup on a dozen
// nodes, each a cache miss. Entries stay in place as more are made (the
// walks keep pointers to them), a few to an allocation, and nothing reads
// them in key order.
class OutputEntries {
 public:
  InterfaceEntry* find(const OutputKey& key) {
    const uint32_t number = number_of(key);
    return number == NumberIndex::kNone ? nullptr : &entries_[number];
  }
  const InterfaceEntry* find(const OutputKey& key) const {
    const uint32_t number = number_of(key);
    return number == NumberIndex::kNone ? nullptr : &entries_[number];
  }
  bool contains(const OutputKey& key) const { return number_of(key) != NumberIndex::kNone; }
  // A new entry for `key`, which has none.
  InterfaceEntry& make(const OutputKey& key) {
    index_.add(hash_output_key(key), static_cast<uint32_t>(keys_.size()));
    keys_.push_back(key);
    return entries_.emplace_back();
  }

 private:
  uint32_t number_of(const OutputKey& key) const {
    return index_.find(hash_output_key(key), [&](uint32_t n) { return keys_[n] == key; });
  }

  NumberIndex index_;
  std::vector<OutputKey> keys_;  // by number
  std::deque<InterfaceEntry> entries_;  // by number
};

struct InterfaceCache {
  OutputEntries outputs;
  std::map<std::pair<size_t, std::string>, InterfaceEntry> terms;
  uint64_t compile = 1;
  bool carried = false;  // over from an earlier compile (carry_over_interfaces)
  size_t tallest = 0;    // the greatest height of an entry
  // Rounds of table requests, one per list they are noted into; never
  // reset, as the entries are carried from compile to compile.
  uint64_t request_round = 0;
  // Room for the walks of the owner-source definitions, which are not
  // nested: the path of the walk, and what it read of the definition at
  // each depth on it (see read_pattern).
  ReferenceStack path;
  std::deque<PatternReads> reads;
};

namespace {

InterfaceCache& cache_of(const ProjectGraph& graph) {
  if (!graph.interface_cache) graph.interface_cache = std::make_shared<InterfaceCache>();
  return *graph.interface_cache;
}

OutputKey output_key(std::string_view id, std::optional<std::string_view> attribute) {
  OutputKey key{std::string(id), std::nullopt};
  if (attribute) key.attribute.emplace(*attribute);
  return key;
}

// The reads of the definition at `depth` on a walk's path, which the
// definitions below it leave alone.
PatternReads& reads_at(InterfaceCache& cache, size_t depth) {
  while (cache.reads.size() <= depth) cache.reads.emplace_back();
  return cache.reads[depth];
}

// Whether a walk whose path holds `depth` definitions may use `entry`
// instead of walking it: the interface is the one walked (a carried entry
// was walked with the same inputs), and the entry's height tells whether
// the chain through it passes the limit, as walking it would. It counts as
// built in this compile from then on.
I18nResult<InterfaceEntry*> reuse_entry(InterfaceCache& cache, InterfaceEntry& entry,
                                        size_t depth) {
  if (depth + entry.height + 1 > kMaxReferenceDepth) return std::unexpected(chain_too_deep());
  entry.built_in = cache.compile;
  return &entry;
}

// The height of a definition, in references below it, as the entries of
// what it references come: one more than the tallest of theirs.
void reach(size_t& height, const InterfaceEntry& next) {
  height = std::max(height, next.height + 1);
}

// Keeps the walked interface, of a definition of height `height`, in a new
// entry made by `make`.
template <typename Make>
InterfaceEntry* keep_entry(InterfaceCache& cache, Make make, ParameterInterface interface,
                           size_t height) {
  InterfaceEntry* entry = make();
  entry->interface = std::move(interface);
  entry->height = height;
  entry->built_in = cache.compile;
  cache.tallest = std::max(cache.tallest, entry->height);
  return entry;
}

bool declaration_before(const ParameterDeclarationMetadata& a,
                        const ParameterDeclarationMetadata& b) {
  return std::tie(a.path, a.start, a.end, a.description) <
         std::tie(b.path, b.start, b.end, b.description);
}

I18nResult<void> merge_param_types(ParameterInterface& interface, const std::string& name,
                                   ParameterMetadata candidate, const CatalogRecord& catalog,
                                   std::string_view id) {
  auto it = interface.find(name);
  if (it == interface.end()) {
    interface.emplace(name, std::move(candidate));
    return {};
  }
  ParameterMetadata& present = it->second;
  if (present.type_name != candidate.type_name)
    return std::unexpected(error_at_message_definition(
        "I18N_TRANSITIVE_TYPE_CONFLICT",
        "$" + name + " is inherited as both " + present.type_name + " and " + candidate.type_name,
        catalog, id));
  present.direct = present.direct || candidate.direct;
  for (auto& declaration : candidate.declarations)
    present.declarations.push_back(std::move(declaration));
  auto& list = present.declarations;
  std::stable_sort(list.begin(), list.end(), declaration_before);
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return {};
}

I18nResult<void> merge_indirect(ParameterInterface& interface, const ParameterInterface& sub,
                                const CatalogRecord& catalog, std::string_view id) {
  for (const auto& [name, metadata] : sub) {
    ParameterMetadata candidate = metadata;
    candidate.direct = false;
    if (auto merged = merge_param_types(interface, name, std::move(candidate), catalog, id);
        !merged)
      return merged;
  }
  return {};
}

I18nResult<InterfaceEntry*> check_owner_source_pattern(const ProjectGraph& graph,
                                                       const OutputKey& key, ReferenceStack& stack);

I18nResult<InterfaceEntry*> walk_message_term_references(const ProjectGraph& graph, size_t index,
                                                         const std::string& term,
                                                         ReferenceStack& stack,
                                                         std::string_view owner_id) {
  TermNode node{index, term};
  if (stack_holds(stack, node))
    return std::unexpected(i18n_error(
        "I18N_REFERENCE_CYCLE", "message/term reference cycle reaches " + quote_text("-" + term)));
  const CatalogInput& catalog = graph.catalogs[index];
  InterfaceCache& cache = cache_of(graph);
  if (auto done = cache.terms.find({index, term}); done != cache.terms.end())
    return reuse_entry(cache, done->second, stack.size());
  auto found = catalog.parsed->terms.find(term);
  if (found == catalog.parsed->terms.end())
    return std::unexpected(error_at_message_definition(
        "I18N_OWNER_SOURCE_OUTPUT_MISSING", "source message references missing private term -" + term,
        catalog.record, owner_id));
  if (stack.size() >= kMaxReferenceDepth) return std::unexpected(chain_too_deep());
  const fluent::Pattern& value = found->second.value;
  PatternReads& reads = reads_at(cache, stack.size() + 1);  // its depth once entered
  read_pattern(value, reads);
  if (!reads.variables.empty())
    return std::unexpected(error_at_message_definition(
        "I18N_UNSUPPORTED_TERM_VARIABLE",
        "private term -" + term +
            " uses variables; parameterized private terms are not supported yet",
        catalog.record, owner_id));
  stack.push_back(node);
  ParameterInterface result;
  size_t height = 0;
  for (const auto& [id, attribute] : reads.messages) {
    auto sub = check_owner_source_pattern(graph, output_key(id, attribute), stack);
    if (!sub) return sub;
    reach(height, **sub);
    if (auto merged = merge_indirect(result, (*sub)->interface, catalog.record, owner_id); !merged)
      return std::unexpected(std::move(merged.error()));
  }
  for (std::string_view id : reads.terms) {
    auto sub = walk_message_term_references(graph, index, std::string(id), stack, owner_id);
    if (!sub) return sub;
    reach(height, **sub);
    if (auto merged = merge_indirect(result, (*sub)->interface, catalog.record, owner_id); !merged)
      return std::unexpected(std::move(merged.error()));
  }
  stack.pop_back();
  if (stack.size() + height + 1 > kMaxReferenceDepth)
    return std::unexpected(chain_too_deep());
  return keep_entry(
      cache, [&] { return &cache.terms[{index, term}]; }, std::move(result), height);
}

I18nResult<InterfaceEntry*> check_owner_source_pattern(const ProjectGraph& graph,
                                                       const OutputKey& key,
                                                       ReferenceStack& stack) {
  if (stack_holds(stack, key))
    return std::unexpected(i18n_error(
        "I18N_REFERENCE_CYCLE",
        "public reference cycle reaches " + quote_text(display_output_key(key))));
  InterfaceCache& cache = cache_of(graph);
  if (InterfaceEntry* done = cache.outputs.find(key)) return reuse_entry(cache, *done, stack.size());
  auto owner_index = check_owner_source_outputs(graph, key);
  if (!owner_index) return std::unexpected(std::move(owner_index.error()));
  if (stack.size() >= kMaxReferenceDepth) return std::unexpected(chain_too_deep());
  stack.push_back(key);
  const CatalogInput& catalog = graph.catalogs[*owner_index];
  const CatalogRecord& record = catalog.record;
  const fluent::Message& message = catalog.parsed->messages.at(key.id);
  const fluent::Pattern& pattern = *output_pattern(message, key);
  auto declarations = parse_param_comment(record, key.id, message.comment);
  if (!declarations) return std::unexpected(std::move(declarations.error()));
  DeclaredTypes declared;
  for (const auto& [name, declaration] : *declarations) declared.emplace(name, declaration.type_name);
  if (auto unused = check_unused_params(message, declared, record); !unused)
    return std::unexpected(std::move(unused.error()));

  PatternReads& reads = reads_at(cache, stack.size());
  read_pattern(pattern, reads);
  ParameterInterface interface;
  for (std::string_view text : reads.variables) {
    const std::string name(text);
    ParameterMetadata candidate;
    candidate.direct = true;
    ParameterDeclarationMetadata place;
    place.path = record.path;
    if (auto it = declarations->find(name); it != declarations->end()) {
      candidate.type_name = it->second.type_name;
      place.start = it->second.start;
      place.end = it->second.end;
      place.description = it->second.description;
      place.annotated = true;
    } else if (record.missing_param_type == MissingParamType::kError) {
      return std::unexpected(error_at_message_definition(
          "I18N_PARAM_MISSING",
          "message " + quote_text(key.id) + " uses $" + name + " without an @param declaration",
          record, key.id));
    } else {
      candidate.type_name = "scalar";
      fluent::Span use = first_variable_use(message, name);
      place.start = use.start;
      place.end = use.end;
    }
    LineColumn at = line_column(record, place.start);
    place.line = at.line;
    place.column = at.column;
    candidate.declarations.push_back(std::move(place));
    if (auto merged = merge_param_types(interface, name, std::move(candidate), record, key.id);
        !merged)
      return std::unexpected(std::move(merged.error()));
  }
  size_t height = 0;
  for (const auto& [id, attribute] : reads.messages) {
    auto sub = check_owner_source_pattern(graph, output_key(id, attribute), stack);
    if (!sub) return sub;
    reach(height, **sub);
    if (auto merged = merge_indirect(interface, (*sub)->interface, record, key.id); !merged)
      return std::unexpected(std::move(merged.error()));
  }
  for (std::string_view term : reads.terms) {
    auto sub = walk_message_term_references(graph, *owner_index, std::string(term), stack, key.id);
    if (!sub) return sub;
    reach(height, **sub);
    if (auto merged = merge_indirect(interface, (*sub)->interface, record, key.id); !merged)
      return std::unexpected(std::move(merged.error()));
  }
  stack.pop_back();
  if (stack.size() + height + 1 > kMaxReferenceDepth)
    return std::unexpected(chain_too_deep());
  return keep_entry(
      cache, [&] { return &cache.outputs.make(key); }, std::move(interface), height);
}

}  // namespace

I18nError chain_too_deep() { return i18n_error("I18N_REFERENCE_DEPTH", "unnamed chain"); }

bool is_chain_too_deep(const I18nError& error) {
  return error.code == "I18N_REFERENCE_DEPTH" && !error.path;
}

namespace {

std::string depth_message(std::string_view name) {
  return "reference chain to " + quote_text(name) + " is deeper than " +
         std::to_string(kMaxReferenceDepth) + " definitions";
}

std::string node_name(const ReferenceNode& node) {
  if (const auto* key = std::get_if<OutputKey>(&node)) return display_output_key(*key);
  return "-" + std::get<TermNode>(node).term;
}

// What a chain search keeps of one definition.
struct ChainNode {
  ChainStep step;
  // Its references, each once, ascending by name (as numbers of nodes).
  std::vector<uint32_t> references;
  // The definitions on its longest chain, up to the limit + 1.
  uint32_t height = 0;
  enum State : uint8_t { kNew, kOnPath, kDone } state = kNew;
};

}  // namespace

ChainVerdict refuse_deepest_chain(const ProjectGraph& graph, const ReferenceNode& root,
                                  const ChainLookup& lookup) {
  constexpr uint32_t kEnough = kMaxReferenceDepth + 1;
  std::vector<ChainNode> nodes;
  std::vector<ReferenceNode> names;
  std::map<std::string, uint32_t, std::less<>> numbers;  // by kind and name
  auto number = [&](const ReferenceNode& node) {
    std::string id = std::holds_alternative<OutputKey>(node)
                         ? "m" + display_output_key(std::get<OutputKey>(node))
                         : "t" + std::to_string(std::get<TermNode>(node).catalog) + ":" +
                               std::get<TermNode>(node).term;
    auto [it, inserted] = numbers.try_emplace(std::move(id), static_cast<uint32_t>(nodes.size()));
    if (inserted) {
      nodes.emplace_back();
      names.push_back(node);
    }
    return it->second;
  };
  ChainVerdict verdict;
  std::optional<uint32_t> cycle;
  // Heights, depth first without recursion: (node, next reference).
  std::vector<std::pair<uint32_t, size_t>> path;
  auto enter = [&](uint32_t at) {
    ChainNode& node = nodes[at];
    node.step = lookup(names[at]);
    if (!node.step.pattern) {
      if (!verdict.missing) verdict.missing = names[at];
      node.state = ChainNode::kDone;
      return;
    }
    node.state = ChainNode::kOnPath;
    std::vector<std::pair<std::string, ReferenceNode>> references;
    for (OutputKey& key : collect_message_references(*node.step.pattern)) {
      std::string name = display_output_key(key);
      references.emplace_back(std::move(name), std::move(key));
    }
    for (std::string& term : collect_term_references(*node.step.pattern)) {
      std::string name = "-" + term;
      references.emplace_back(std::move(name), TermNode{node.step.catalog, std::move(term)});
    }
    std::sort(references.begin(), references.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint32_t> numbered;
    for (size_t i = 0; i < references.size(); ++i)
      if (i == 0 || references[i].first != references[i - 1].first)
        numbered.push_back(number(references[i].second));
    nodes[at].references = std::move(numbered);  // `node` may have moved
    path.emplace_back(at, 0);
  };
  enter(number(root));
  while (!path.empty()) {
    auto& [at, next] = path.back();
    if (next < nodes[at].references.size()) {
      const uint32_t reference = nodes[at].references[next++];
      if (nodes[reference].state == ChainNode::kNew) {
        enter(reference);
      } else if (nodes[reference].state == ChainNode::kOnPath && !cycle) {
        cycle = reference;
      }
      continue;
    }
    uint32_t height = 0;
    for (uint32_t reference : nodes[at].references)
      if (nodes[reference].state == ChainNode::kDone)
        height = std::max(height, nodes[reference].height);
    nodes[at].height = std::min(height + 1, kEnough);
    nodes[at].state = ChainNode::kDone;
    path.pop_back();
  }
  if (cycle) {
    const ReferenceNode& again = names[*cycle];
    verdict.error = std::holds_alternative<OutputKey>(again)
                        ? i18n_error("I18N_REFERENCE_CYCLE",
                                     "public reference cycle reaches " + quote_text(node_name(again)))
                        : i18n_error("I18N_REFERENCE_CYCLE", "message/term reference cycle reaches " +
                                                                 quote_text(node_name(again)));
    return verdict;
  }
  // The least chain of kEnough definitions: at the k-th, the first
  // reference whose height still reaches kEnough - k.
  // A walk failed on depth only along a chain of the graph it walked, which
  // the lookup reads; should they ever disagree, that is said, not hidden.
  const I18nError disagree =
      i18n_error("I18N_INTERNAL_GRAPH", "no chain of " + std::to_string(kEnough) +
                                            " definitions below " + quote_text(node_name(root)));
  uint32_t at = 0;
  if (nodes[at].height != kEnough) return {verdict.missing, disagree};
  for (uint32_t k = 1;; ++k) {
    const uint32_t* chosen = nullptr;
    for (const uint32_t& reference : nodes[at].references)
      if (nodes[reference].height >= kEnough - k) {
        chosen = &reference;
        break;
      }
    if (!chosen) return {verdict.missing, disagree};
    if (k + 1 < kEnough) {
      at = *chosen;
      continue;
    }
    const ReferenceNode& last = names[*chosen];
    const ReferenceNode& holder = names[at];
    const CatalogRecord& catalog = graph.catalogs[nodes[at].step.catalog].record;
    const std::string message_id = std::holds_alternative<OutputKey>(holder)
                                       ? std::get<OutputKey>(holder).id
                                       : node_name(holder);
    verdict.error = i18n_error("I18N_REFERENCE_DEPTH", depth_message(node_name(last)));
    if (const fluent::InlineExpression* reference = find_reference(*nodes[at].step.pattern, last))
      verdict.error = locate_reference_depth(std::move(verdict.error), *reference, catalog,
                                             message_id);
    return verdict;
  }
}

I18nError refuse_deepest_source_chain(const ProjectGraph& graph, const OutputKey& key) {
  return refuse_deepest_chain(graph, key, [&](const ReferenceNode& node) {
           ChainStep step;
           if (const auto* output = std::get_if<OutputKey>(&node)) {
             auto index = check_owner_source_outputs(graph, *output);
             if (!index) return step;
             step.catalog = *index;
             step.pattern = output_pattern(*graph.catalogs[*index].parsed, *output);
             return step;
           }
           const TermNode& term = std::get<TermNode>(node);
           const auto& terms = graph.catalogs[term.catalog].parsed->terms;
           auto found = terms.find(term.term);
           if (found == terms.end()) return step;
           step.catalog = term.catalog;
           step.pattern = &found->second.value;
           return step;
         })
      .error;
}

I18nResult<void> check_reference_depth(size_t depth, std::string_view name) {
  if (depth < kMaxReferenceDepth) return {};
  return std::unexpected(i18n_error("I18N_REFERENCE_DEPTH", depth_message(name)));
}

const fluent::InlineExpression* find_reference(const fluent::Pattern& pattern,
                                               const ReferenceNode& target) {
  const fluent::InlineExpression* found = nullptr;
  walk_pattern(pattern, [&](const fluent::InlineExpression& expression) {
    if (const auto* message = std::get_if<fluent::MessageReference>(&expression.value)) {
      const auto* key = std::get_if<OutputKey>(&target);
      if (key && message->id.name.text() == key->id &&
          (message->attribute ? key->attribute && message->attribute->name.text() == *key->attribute
                              : !key->attribute))
        found = &expression;
    } else if (const auto* term = std::get_if<fluent::TermReference>(&expression.value)) {
      const auto* node = std::get_if<TermNode>(&target);
      if (node && term->id.name.text() == node->term) found = &expression;
    }
    return found == nullptr;
  });
  return found;
}

I18nError locate_reference_depth(I18nError error, const fluent::InlineExpression& reference,
                                 const CatalogRecord& catalog, std::string_view message_id) {
  if (error.code != "I18N_REFERENCE_DEPTH" || error.path) return error;
  // A reference whose range cannot be recomputed leaves the failure as it
  // was rather than turning it into another.
  auto span = locate_expression_span(reference, catalog.source, catalog.source_is_layout);
  if (!span) return error;
  return located_error(error.code, std::move(error.message), catalog, span->start, span->end,
                       message_id);
}

bool stack_holds(const ReferenceStack& stack, const ReferenceNode& node) {
  return std::find(stack.begin(), stack.end(), node) != stack.end();
}

void read_pattern(const fluent::Pattern& pattern, PatternReads& reads) {
  reads.variables.clear();
  reads.messages.clear();
  reads.terms.clear();
  walk_pattern(pattern, [&reads](const fluent::InlineExpression& expression) {
    if (const auto* variable = std::get_if<fluent::VariableReference>(&expression.value)) {
      reads.variables.push_back(variable->id.name.text());
    } else if (const auto* message = std::get_if<fluent::MessageReference>(&expression.value)) {
      std::optional<std::string_view> attribute;
      if (message->attribute) attribute = message->attribute->name.text();
      reads.messages.emplace_back(message->id.name.text(), attribute);
    } else if (const auto* term = std::get_if<fluent::TermReference>(&expression.value)) {
      reads.terms.push_back(term->id.name.text());
    }
    return true;
  });
  std::sort(reads.variables.begin(), reads.variables.end());
  reads.variables.erase(std::unique(reads.variables.begin(), reads.variables.end()),
                        reads.variables.end());
}

std::vector<OutputKey> collect_message_references(const fluent::Pattern& pattern) {
  std::vector<OutputKey> references;
  walk_pattern(pattern, [&](const fluent::InlineExpression& expression) {
    if (const auto* message = std::get_if<fluent::MessageReference>(&expression.value)) {
      OutputKey key{std::string(message->id.name.text()), std::nullopt};
      if (message->attribute) key.attribute = std::string(message->attribute->name.text());
      references.push_back(std::move(key));
    }
    return true;
  });
  return references;
}

std::vector<std::string> collect_term_references(const fluent::Pattern& pattern) {
  std::vector<std::string> references;
  walk_pattern(pattern, [&](const fluent::InlineExpression& expression) {
    if (const auto* term = std::get_if<fluent::TermReference>(&expression.value))
      references.emplace_back(term->id.name.text());
    return true;
  });
  return references;
}

void find_reference_span(const fluent::Pattern& pattern, std::string_view name,
                         std::optional<fluent::Span>& slot) {
  if (slot) return;
  walk_pattern(pattern, [&](const fluent::InlineExpression& expression) {
    const auto* variable = std::get_if<fluent::VariableReference>(&expression.value);
    if (!variable || variable->id.name.text() != name) return true;
    slot = fluent::Span{variable->id.name.start(), variable->id.name.end()};
    return false;
  });
}

fluent::Span first_variable_use(const fluent::Message& message, std::string_view name) {
  std::optional<fluent::Span> slot;
  if (message.value) find_reference_span(*message.value, name, slot);
  for (const fluent::Attribute& attribute : message.attributes)
    find_reference_span(attribute.value, name, slot);
  if (slot) return *slot;
  return {message.id.name.start(), message.id.name.end()};
}

namespace {

// The walk of the owner-source definitions from `key`, where a failure on
// depth is named by the graph (refuse_deepest_source_chain).
I18nResult<InterfaceEntry*> walk_source_interface(const ProjectGraph& graph,
                                                  const OutputKey& key) {
  ReferenceStack& stack = cache_of(graph).path;
  stack.clear();
  auto entry = check_owner_source_pattern(graph, key, stack);
  if (!entry && is_chain_too_deep(entry.error()))
    return std::unexpected(refuse_deepest_source_chain(graph, key));
  return entry;
}

}  // namespace

I18nResult<ParameterInterface> run_owner_source_param_checks(const ProjectGraph& graph,
                                                             const OutputKey& key) {
  auto entry = walk_source_interface(graph, key);
  if (!entry) return std::unexpected(std::move(entry.error()));
  return (*entry)->interface;
}

Contract contract_from_interface(const ParameterInterface& interface) {
  Contract contract;
  for (const auto& [name, metadata] : interface) contract.emplace(name, metadata.type_name);
  return contract;
}

namespace {

// The contract of an entry found for `key`, noting the request (`lasting`
// when the key outlives the noting).
const Contract* table_of(const ProjectGraph& graph, const OutputKey& key, InterfaceEntry& entry,
                         bool lasting) {
  // A request that fails fails the compile, and nothing is recorded: the
  // list notes those that succeed.
  if (TableRequests* requests = graph.table_requests;
      requests && entry.noted_in != cache_of(graph).request_round) {
    entry.noted_in = cache_of(graph).request_round;
    requests->keys.push_back(lasting ? &key : &requests->held.emplace_back(key));
  }
  if (!entry.contract) entry.contract = contract_from_interface(entry.interface);
  return &*entry.contract;
}

I18nResult<const Contract*> parameter_table(const ProjectGraph& graph, const OutputKey& key,
                                            TableMemo& memo, bool lasting) {
  // An entry built in this compile is what the walk below would return at
  // once (reuse_entry).
  if (memo.entry && memo.entry->built_in == cache_of(graph).compile)
    return table_of(graph, key, *memo.entry, lasting);
  // Walked as a new compiler walks it, though the contract may be at hand:
  // the walk is what counts the interfaces it reaches as built.
  auto entry = walk_source_interface(graph, key);
  if (!entry) return std::unexpected(std::move(entry.error()));
  memo.entry = *entry;
  return table_of(graph, key, **entry, lasting);
}

}  // namespace

I18nResult<const Contract*> owner_source_parameter_table(const ProjectGraph& graph,
                                                         const OutputKey& key) {
  TableMemo memo;
  return parameter_table(graph, key, memo, false);
}

I18nResult<const Contract*> owner_source_parameter_table(const ProjectGraph& graph,
                                                         const OutputKey& key, TableMemo& memo) {
  return parameter_table(graph, key, memo, true);
}

void note_table_requests(const ProjectGraph& graph, TableRequests* requests) {
  graph.table_requests = requests;
  if (requests) ++cache_of(graph).request_round;
}

const Contract* cached_parameter_table(const InterfaceCache& cache, const OutputKey& key) {
  const InterfaceEntry* found = cache.outputs.find(key);
  if (!found || !found->contract) return nullptr;
  return &*found->contract;
}

void carry_over_interfaces(ProjectGraph& graph, std::shared_ptr<InterfaceCache> earlier) {
  ++earlier->compile;
  earlier->carried = true;
  graph.interface_cache = std::move(earlier);
}

I18nResult<void> rewalk_linked_output(const ProjectGraph& graph, const OutputKey& key,
                                      const std::vector<OutputKey>& table_requests) {
  // A carried cache holds the interface of every output (the compile that
  // built it linked them all), each walked without failing: as tall as its
  // height allows. An output the cache does not hold is walked all the
  // same, so that the result never rests on that alone.
  const InterfaceCache& cache = cache_of(graph);
  const auto held = [&](const OutputKey& output) { return cache.outputs.contains(output); };
  if (cache.carried && cache.tallest < kMaxReferenceDepth && held(key) &&
      std::all_of(table_requests.begin(), table_requests.end(), held))
    return {};
  if (auto walked = walk_source_interface(graph, key); !walked)
    return std::unexpected(std::move(walked.error()));
  for (const OutputKey& reached : table_requests)
    if (auto table = owner_source_parameter_table(graph, reached); !table)
      return std::unexpected(std::move(table.error()));
  return {};
}

I18nResult<std::vector<CompilerDiagnostic>> resolve_param_types(const ProjectGraph& graph) {
  std::vector<CompilerDiagnostic> diagnostics;
  for (const auto& [id, owner] : graph.owners) {
    auto index = check_public_message_owner(graph, id);
    if (!index) return std::unexpected(std::move(index.error()));
    const CatalogInput& catalog = graph.catalogs[*index];
    if (catalog.record.missing_param_type != MissingParamType::kWarning) continue;
    const fluent::Message& message = catalog.parsed->messages.at(id);
    auto declared = collect_param_declarations(catalog.record, message);
    if (!declared) return std::unexpected(std::move(declared.error()));
    for (const std::string& name : message_variable_names(message)) {
      if (declared->contains(name)) continue;
      fluent::Span use = first_variable_use(message, name);
      LineColumn at = line_column(catalog.record, use.start);
      diagnostics.push_back(CompilerDiagnostic{
          "dravo.i18n.missing-param-type", "warning",
          "Message " + quote_text(id) + " uses $" + name + " without an @param type declaration.",
          catalog.record.path, use.start, use.end, at.line, at.column, id});
    }
  }
  std::stable_sort(diagnostics.begin(), diagnostics.end(),
                   [](const CompilerDiagnostic& a, const CompilerDiagnostic& b) {
                     return std::tie(a.path, a.start, a.message_id) <
                            std::tie(b.path, b.start, b.message_id);
                   });
  return diagnostics;
}

}  // namespace dravo::i18n
