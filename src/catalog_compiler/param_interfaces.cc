#include "catalog_compiler/param_interfaces.h"

#include <algorithm>
#include <utility>

#include "catalog_compiler/source_analysis.h"
#include "common/quote_text.h"

namespace dravo::i18n {

struct InterfaceCache {
  std::map<OutputKey, ParameterInterface> outputs;
  std::map<std::pair<size_t, std::string>, ParameterInterface> terms;
  std::map<OutputKey, Contract> contracts;  // of the finished outputs
};

namespace {

InterfaceCache& cache_of(const ProjectGraph& graph) {
  if (!graph.interface_cache) graph.interface_cache = std::make_shared<InterfaceCache>();
  return *graph.interface_cache;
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

I18nResult<void> merge_indirect(ParameterInterface& interface, ParameterInterface sub,
                                const CatalogRecord& catalog, std::string_view id) {
  for (auto& [name, metadata] : sub) {
    metadata.direct = false;
    if (auto merged = merge_param_types(interface, name, std::move(metadata), catalog, id); !merged)
      return merged;
  }
  return {};
}

I18nResult<ParameterInterface> check_owner_source_pattern(const ProjectGraph& graph,
                                                          const OutputKey& key,
                                                          ReferenceStack& stack);

I18nResult<ParameterInterface> walk_message_term_references(const ProjectGraph& graph,
                                                            size_t index, const std::string& term,
                                                            ReferenceStack& stack,
                                                            std::string_view owner_id) {
  TermNode node{index, term};
  if (stack_holds(stack, node))
    return std::unexpected(i18n_error(
        "I18N_REFERENCE_CYCLE", "message/term reference cycle reaches " + quote_text("-" + term)));
  const CatalogInput& catalog = graph.catalogs[index];
  auto& finished = cache_of(graph).terms;
  if (auto done = finished.find({index, term}); done != finished.end()) return done->second;
  if (auto deep = check_reference_depth(stack.size(), "-" + term); !deep)
    return std::unexpected(std::move(deep.error()));
  auto found = catalog.parsed->terms.find(term);
  if (found == catalog.parsed->terms.end())
    return std::unexpected(error_at_message_definition(
        "I18N_OWNER_SOURCE_OUTPUT_MISSING", "source message references missing private term -" + term,
        catalog.record, owner_id));
  const fluent::Pattern& value = found->second.value;
  if (!pattern_variable_names(value).empty())
    return std::unexpected(error_at_message_definition(
        "I18N_UNSUPPORTED_TERM_VARIABLE",
        "private term -" + term +
            " uses variables; parameterized private terms are not supported yet",
        catalog.record, owner_id));
  stack.push_back(node);
  ParameterInterface result;
  for (const OutputKey& reference : collect_message_references(value)) {
    auto sub = check_owner_source_pattern(graph, reference, stack);
    if (!sub) return sub;
    if (auto merged = merge_indirect(result, std::move(*sub), catalog.record, owner_id); !merged)
      return std::unexpected(std::move(merged.error()));
  }
  for (const std::string& id : collect_term_references(value)) {
    auto sub = walk_message_term_references(graph, index, id, stack, owner_id);
    if (!sub) return sub;
    if (auto merged = merge_indirect(result, std::move(*sub), catalog.record, owner_id); !merged)
      return std::unexpected(std::move(merged.error()));
  }
  stack.pop_back();
  finished.emplace(std::pair<size_t, std::string>{index, term}, result);
  return result;
}

I18nResult<ParameterInterface> check_owner_source_pattern(const ProjectGraph& graph,
                                                          const OutputKey& key,
                                                          ReferenceStack& stack) {
  if (stack_holds(stack, key))
    return std::unexpected(i18n_error(
        "I18N_REFERENCE_CYCLE",
        "public reference cycle reaches " + quote_text(display_output_key(key))));
  auto& finished = cache_of(graph).outputs;
  if (auto done = finished.find(key); done != finished.end()) return done->second;
  if (auto deep = check_reference_depth(stack.size(), display_output_key(key)); !deep)
    return std::unexpected(std::move(deep.error()));
  stack.push_back(key);
  auto owner_index = check_owner_source_outputs(graph, key);
  if (!owner_index) return std::unexpected(std::move(owner_index.error()));
  const CatalogInput& catalog = graph.catalogs[*owner_index];
  const CatalogRecord& record = catalog.record;
  const fluent::Pattern& pattern = *output_pattern(*catalog.parsed, key);
  const fluent::Message& message = catalog.parsed->messages.at(key.id);
  auto declarations = parse_param_comment(record, key.id, message.comment);
  if (!declarations) return std::unexpected(std::move(declarations.error()));
  DeclaredTypes declared;
  for (const auto& [name, declaration] : *declarations) declared.emplace(name, declaration.type_name);
  if (auto unused = check_unused_params(message, declared, record); !unused)
    return std::unexpected(std::move(unused.error()));

  ParameterInterface interface;
  for (const std::string& name : pattern_variable_names(pattern)) {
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
  for (const OutputKey& reference : collect_message_references(pattern)) {
    auto sub = check_owner_source_pattern(graph, reference, stack);
    if (!sub) return sub;
    if (auto merged = merge_indirect(interface, std::move(*sub), record, key.id); !merged)
      return std::unexpected(std::move(merged.error()));
  }
  for (const std::string& term : collect_term_references(pattern)) {
    auto sub = walk_message_term_references(graph, *owner_index, term, stack, key.id);
    if (!sub) return sub;
    if (auto merged = merge_indirect(interface, std::move(*sub), record, key.id); !merged)
      return std::unexpected(std::move(merged.error()));
  }
  stack.pop_back();
  finished.emplace(key, interface);
  return interface;
}

}  // namespace

I18nResult<void> check_reference_depth(size_t depth, std::string_view name) {
  if (depth < kMaxReferenceDepth) return {};
  return std::unexpected(i18n_error(
      "I18N_REFERENCE_DEPTH", "reference chain to " + quote_text(name) + " is deeper than " +
                                  std::to_string(kMaxReferenceDepth) + " definitions"));
}

bool stack_holds(const ReferenceStack& stack, const ReferenceNode& node) {
  return std::find(stack.begin(), stack.end(), node) != stack.end();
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

I18nResult<ParameterInterface> run_owner_source_param_checks(const ProjectGraph& graph,
                                                             const OutputKey& key) {
  ReferenceStack stack;
  return check_owner_source_pattern(graph, key, stack);
}

Contract contract_from_interface(const ParameterInterface& interface) {
  Contract contract;
  for (const auto& [name, metadata] : interface) contract.emplace(name, metadata.type_name);
  return contract;
}

I18nResult<const Contract*> owner_source_parameter_table(const ProjectGraph& graph,
                                                         const OutputKey& key) {
  if (graph.table_requests) graph.table_requests->push_back(key);
  auto& contracts = cache_of(graph).contracts;
  if (auto done = contracts.find(key); done != contracts.end()) return &done->second;
  auto interface = run_owner_source_param_checks(graph, key);
  if (!interface) return std::unexpected(std::move(interface.error()));
  return &contracts.emplace(key, contract_from_interface(*interface)).first->second;
}

const Contract* cached_parameter_table(const InterfaceCache& cache, const OutputKey& key) {
  auto found = cache.contracts.find(key);
  return found == cache.contracts.end() ? nullptr : &found->second;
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
