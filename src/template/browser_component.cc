#include "template/browser_component.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "javascript/parser.h"
#include "javascript/scope.h"
#include "javascript/walk.h"
#include "template/browser_key_name.h"

namespace dravo::browser {
namespace {

namespace js = dravo::javascript;
using js::Node;
using js::NodeType;

ByteRange range_of(const Node& node) { return {node.start, node.end}; }

bool is_identifier(const Node* node, std::string_view name) {
  return node && node->type == NodeType::Identifier && node->name() == name;
}

// The property name of a member expression: ".name", a string literal in
// brackets, or a template literal without substitutions in brackets.
std::optional<std::string_view> member_name(const Node& member) {
  const Node* property = member.property();
  if (!member.computed) {
    if (property->type != NodeType::Identifier) return std::nullopt;  // a private name
    return property->name();
  }
  if (property->type == NodeType::Literal && property->literal_kind() == js::LiteralKind::String) {
    return property->string_value();
  }
  if (property->type == NodeType::TemplateLiteral && property->expressions().empty() &&
      property->quasis()[0]->has_cooked) {
    return property->quasis()[0]->cooked();
  }
  return std::nullopt;
}

// Removes parentheses and optional-chain wrappers.
const Node* skip_wrappers(const Node* node) {
  node = js::skip_parentheses(node);
  while (node && node->type == NodeType::ChainExpression) {
    node = js::skip_parentheses(node->expression());
  }
  return node;
}

// Appends the initialisers that `value` resolves to: an arrow function or a
// function expression, or whatever the "init" properties of an object
// literal resolve to. Object nesting is bounded by the parser's depth limit.
void collect_initializers(const Node* value, std::vector<const Node*>& out) {
  value = js::skip_parentheses(value);
  if (value->type == NodeType::ArrowFunctionExpression ||
      value->type == NodeType::FunctionExpression) {
    out.push_back(value);
    return;
  }
  if (value->type != NodeType::ObjectExpression) return;
  for (const Node* property : value->properties()) {
    if (property->type == NodeType::Property && property_key_name(*property) == "init") {
      collect_initializers(property->value(), out);
    }
  }
}

// The variable that a pattern property binds: its value with any default
// values removed, when that is a plain identifier.
const Node* bound_identifier(const Node& property) {
  const Node* value = property.value();
  while (value && value->type == NodeType::AssignmentPattern) value = value->left();
  return value && value->type == NodeType::Identifier ? value : nullptr;
}

struct RecordedBinding {
  std::string key;
  const Node* identifier;
  const js::Variable* variable;
};

// The writes collected for one initialiser's scope variable.
struct ScopeTarget {
  ByteRange body;  // only assignments and calls inside the body count
  std::optional<uint32_t> cut;  // the start of the first reassignment
  std::vector<ScopeWrite> writes;
};

// One walk over the whole program. At a component call it resolves the
// initialisers and records their ranges, bindings and scope variables;
// every scope variable belongs to exactly one initialiser, so assignments
// and Object.assign calls below are attributed through the variable that
// their target resolves to. The walk is pre-order and a body lies below its
// call, so the variable is known before its writes are met.
class ComponentScopeVisitor : public js::Visitor {
 public:
  explicit ComponentScopeVisitor(const js::ScopeAnalysis& scopes) : scopes_(scopes) {}

  void visit_call(const Node& call) override {
    if (is_component_call(call)) {
      std::vector<const Node*> initializers;
      collect_initializers(call.arguments()[0], initializers);
      for (const Node* initializer : initializers) process_initializer(*initializer);
    }
    visit_object_assign(call);
  }

  void visit_assignment(const Node& assignment) override {
    // Compound operators and destructuring targets write nothing. A target
    // in parentheses, "(scope) = x" or "(scope.a) = x", assigns all the same.
    if (assignment.op != js::Operator::Assign) return;
    const Node* target = js::skip_parentheses(assignment.left());
    if (target->type == NodeType::Identifier) {
      // A reassignment "scope = ..." ends the writes that count.
      if (ScopeTarget* owner = target_of(target, assignment)) {
        owner->cut = std::min(owner->cut.value_or(assignment.start), assignment.start);
      }
      return;
    }
    if (target->type != NodeType::MemberExpression) return;
    ScopeTarget* owner = target_of(js::skip_parentheses(target->object()), assignment);
    if (!owner) return;
    if (auto name = member_name(*target)) {
      owner->writes.push_back(
          {std::string(*name), range_of(*target->property()), range_of(*assignment.right())});
    }
  }

  std::vector<ByteRange>& initializer_ranges() { return initializer_ranges_; }
  std::vector<RecordedBinding>& bindings() { return bindings_; }

  // The writes of every initialiser, each cut at its first reassignment.
  std::vector<ScopeWrite> scope_writes() const {
    std::vector<ScopeWrite> writes;
    for (const ScopeTarget& target : targets_) {
      for (const ScopeWrite& write : target.writes) {
        if (!target.cut || write.key_range.start < *target.cut) writes.push_back(write);
      }
    }
    return writes;
  }

 private:
  // "$component(first, ...)" with `$component` declared nowhere in the
  // script and a first argument that is no spread.
  bool is_component_call(const Node& call) const {
    const Node* callee = js::skip_parentheses(call.callee());
    if (!is_identifier(callee, "$component")) return false;
    const js::Reference* reference = scopes_.reference_of(callee);
    if (!reference || reference->resolved) return false;
    return !call.arguments().empty() && call.arguments()[0]->type != NodeType::SpreadElement;
  }

  void process_initializer(const Node& initializer) {
    initializer_ranges_.push_back(range_of(initializer));
    const Node* pattern = initializer.params().empty() ? nullptr : initializer.params()[0];
    if (!pattern || pattern->type != NodeType::ObjectPattern) return;
    const js::Variable* scope_variable = nullptr;
    for (const Node* property : pattern->properties()) {
      if (property->type != NodeType::Property) continue;  // a rest element
      std::optional<std::string> key = property_key_name(*property);
      const Node* identifier = bound_identifier(*property);
      if (!key || !identifier) continue;
      const js::Variable* variable = scopes_.variable_of(identifier);
      if (!scope_variable && *key == "scope") scope_variable = variable;
      bindings_.push_back({std::move(*key), identifier, variable});
    }
    if (scope_variable && !owner_.contains(scope_variable)) {
      owner_.emplace(scope_variable, targets_.size());
      targets_.push_back({.body = range_of(*initializer.body()), .cut = {}, .writes = {}});
    }
  }

  // The initialiser whose scope variable `node` (an identifier) refers to,
  // when `at` lies in that initialiser's body; else null.
  ScopeTarget* target_of(const Node* node, const Node& at) {
    if (!node || node->type != NodeType::Identifier) return nullptr;
    const js::Reference* reference = scopes_.reference_of(node);
    if (!reference || !reference->resolved) return nullptr;
    auto found = owner_.find(reference->resolved);
    if (found == owner_.end()) return nullptr;
    ScopeTarget& target = targets_[found->second];
    if (at.start < target.body.start || at.end > target.body.end) return nullptr;
    return &target;
  }

  // "Object.assign(scope, { key: value, ... })", also written with
  // "Object?.assign", "Object['assign']" or "Object[`assign`]".
  void visit_object_assign(const Node& call) {
    const Node* callee = skip_wrappers(call.callee());
    if (!callee || callee->type != NodeType::MemberExpression) return;
    if (!is_identifier(js::skip_parentheses(callee->object()), "Object") ||
        member_name(*callee) != "assign") {
      return;
    }
    js::NodeList arguments = call.arguments();
    if (arguments.size() < 2 || arguments[0]->type == NodeType::SpreadElement) return;
    ScopeTarget* owner = target_of(js::skip_parentheses(arguments[0]), call);
    // The source must be written as an object literal, not parenthesised.
    if (!owner || arguments[1]->type != NodeType::ObjectExpression) return;
    for (const Node* property : arguments[1]->properties()) {
      if (property->type != NodeType::Property) continue;  // a spread
      if (std::optional<std::string> key = property_key_name(*property)) {
        owner->writes.push_back(
            {std::move(*key), range_of(*property->key()), range_of(*property->value())});
      }
    }
  }

  const js::ScopeAnalysis& scopes_;
  std::vector<ByteRange> initializer_ranges_;
  std::vector<RecordedBinding> bindings_;
  std::vector<ScopeTarget> targets_;
  std::unordered_map<const js::Variable*, size_t> owner_;
};

template <typename T, typename Less>
void sort_unique(std::vector<T>& items, Less less) {
  std::sort(items.begin(), items.end(), less);
  items.erase(std::unique(items.begin(), items.end()), items.end());
}

// Initialiser ranges are nested or disjoint (they are tree nodes); their
// union as sorted disjoint ranges answers "inside some initialiser" by a
// binary search.
std::vector<ByteRange> union_of(std::vector<ByteRange> ranges) {
  std::sort(ranges.begin(), ranges.end());
  std::vector<ByteRange> merged;
  for (const ByteRange& range : ranges) {
    if (!merged.empty() && range.start < merged.back().end) {
      merged.back().end = std::max(merged.back().end, range.end);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

bool inside(const std::vector<ByteRange>& merged, uint32_t start, uint32_t end) {
  auto after = std::upper_bound(merged.begin(), merged.end(), start,
                                [](uint32_t s, const ByteRange& r) { return s < r.start; });
  return after != merged.begin() && end <= std::prev(after)->end;
}

std::vector<NameRange> free_identifiers(const js::ScopeAnalysis& scopes,
                                        const std::vector<ByteRange>& initializer_ranges) {
  std::vector<ByteRange> merged = union_of(initializer_ranges);
  std::vector<NameRange> names;
  for (const js::Reference* reference : scopes.unresolved_references()) {
    const Node& id = *reference->identifier;
    if (id.start < id.end && inside(merged, id.start, id.end)) {
      names.push_back({std::string(id.name()), id.start, id.end});
    }
  }
  sort_unique(names, position_order);
  return names;
}

InitializerBinding finish_binding(RecordedBinding& recorded) {
  InitializerBinding binding{.key = std::move(recorded.key),
                             .name = std::string(recorded.identifier->name()),
                             .start = recorded.identifier->start,
                             .end = recorded.identifier->end,
                             .references = {}};
  if (recorded.variable) {
    for (const js::Reference* reference : recorded.variable->references) {
      binding.references.push_back(range_of(*reference->identifier));
    }
  }
  sort_unique(binding.references, std::less<ByteRange>());
  return binding;
}

}  // namespace

ComponentSourceFacts analyze_component_script(std::string_view input) {
  auto module = js::parse_module(input);
  if (!module) return {};
  auto scopes = js::analyze_scopes(module->program(), {.arena = &module->arena()});
  if (!scopes) return {};

  ComponentScopeVisitor visitor(*scopes);
  js::walk(module->program(), visitor);

  ComponentSourceFacts facts;
  facts.ok = true;
  facts.free_identifiers = free_identifiers(*scopes, visitor.initializer_ranges());
  for (RecordedBinding& recorded : visitor.bindings()) {
    facts.initializer_bindings.push_back(finish_binding(recorded));
  }
  // Full-field orders refine the documented ones, so that equal entries meet.
  sort_unique(facts.initializer_bindings, [](const InitializerBinding& a,
                                             const InitializerBinding& b) {
    return std::tie(a.start, a.end, a.name, a.key, a.references) <
           std::tie(b.start, b.end, b.name, b.key, b.references);
  });
  facts.scope_writes = visitor.scope_writes();
  sort_unique(facts.scope_writes, [](const ScopeWrite& a, const ScopeWrite& b) {
    return std::tie(a.key_range.start, a.key_range.end, a.key, a.value) <
           std::tie(b.key_range.start, b.key_range.end, b.key, b.value);
  });
  return facts;
}

}  // namespace dravo::browser
