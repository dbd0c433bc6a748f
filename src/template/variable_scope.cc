#include "template/variable_scope.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <unordered_map>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "python_syntax/unicode.h"
#include "template/checks_text.h"

namespace dravo::template_parser {
namespace {

using syntax_tree::HtmlAttr;
using syntax_tree::Node;
using syntax_tree::Template;
using syntax_tree::Token;
using syntax_tree::UsedVariables;

bool is_control_flow_attribute(std::string_view key) {
  return key == "d-if" || key == "d-for" || key == "d-elif" || key == "d-else" || key == "d-empty";
}

const syntax_tree::List<Token>& introduced_of(const Node& node) {
  return std::visit(
      [](const auto& v) -> const syntax_tree::List<Token>& { return v.introduced_variables; },
      node.variant);
}

// A node that repeats itself over the loop of a `d-for` attribute: its other
// attributes may read the loop variables.
bool is_for_host(const syntax_tree::HtmlStartTag& tag, const syntax_tree::List<Token>& introduced) {
  if (introduced.empty()) return false;
  const std::string_view name = tag.name.content();
  if (name == "d-for" || name == "d-fill") return false;
  return std::any_of(tag.attrs.begin(), tag.attrs.end(), [](const HtmlAttr& attr) {
    return std::string_view(attr.key.content()) == "d-for";
  });
}

const UsedVariables& used_variables_of(const Node& node) {
  return std::visit([](const auto& v) -> const UsedVariables& { return v.used_variables; },
                    node.variant);
}

// Appends references to the reads of a leaf list (an attribute's), which
// stays in place in the tree.
void append_leaves(UsedVariables& to, const syntax_tree::List<Token>& leaves) {
  for (const Token& token : leaves) to.append_leaf(token);
}

// The NFKC names of a node's introduced variables, to filter its uses with.
// A node introduces few names, so a list searched in order beats a set; a
// long list (a hostile loop clause) is sorted and searched by halves. A few
// ASCII names (the usual loop targets) are views of the tokens, kept in
// place: a node is filtered as it completes, and this spares it allocating.
class IntroducedNames {
 public:
  explicit IntroducedNames(const syntax_tree::List<Token>& introduced) {
    if (introduced.size() <= kInline &&
        std::all_of(introduced.begin(), introduced.end(),
                    [](const Token& variable) { return is_ascii(variable.content()); })) {
      for (const Token& variable : introduced) inline_[inline_size_++] = variable.content();
      return;
    }
    names_.reserve(introduced.size());
    for (const Token& variable : introduced) names_.push_back(variable_key(variable.content()));
    if (names_.size() > kLinear) std::sort(names_.begin(), names_.end());
  }

  bool contains(const Token& used) const {
    if (is_ascii(used.content())) return contains(std::string_view(used.content()));
    return contains(std::string_view(variable_key(used.content())));
  }

 private:
  static constexpr std::size_t kLinear = 16;
  static constexpr std::size_t kInline = 4;

  bool contains(std::string_view name) const {
    if (inline_size_ > 0) {
      return std::find(inline_.begin(), inline_.begin() + inline_size_, name) !=
             inline_.begin() + inline_size_;
    }
    if (names_.size() > kLinear) return std::binary_search(names_.begin(), names_.end(), name);
    return std::find(names_.begin(), names_.end(), name) != names_.end();
  }

  // Either the inline views (ASCII names are their own normal form) or the
  // normalised copies are in use.
  std::array<std::string_view, kInline> inline_{};
  std::size_t inline_size_ = 0;
  std::vector<std::string> names_;
};

// Appends the uses that the node does not introduce itself.
void append_not_introduced(UsedVariables& to, const UsedVariables& used,
                           const IntroducedNames& introduced) {
  to.append_if(used, [&](const Token& token) { return !introduced.contains(token); });
}

void append_leaves_not_introduced(UsedVariables& to, const syntax_tree::List<Token>& leaves,
                                  const IntroducedNames& introduced) {
  for (const Token& token : leaves) {
    if (!introduced.contains(token)) to.append_leaf(token);
  }
}

// A completed node's list: its body's uses (less the names it introduces)
// and those of its attributes. `Parts` is the node's variant; a node with
// nothing to list (most elements without a body) is done at once.
template <class Parts>
void fill_parts_list(Parts& parts) {
  const syntax_tree::List<HtmlAttr>& attrs = parts.start_tag.attrs;
  std::size_t size = 0;
  for (const HtmlAttr& attr : attrs) size += attr.used_variables.size();
  const UsedVariables* inner = nullptr;
  if constexpr (std::is_same_v<Parts, Node::WithBody>) inner = &parts.body.used_variables;
  if (size == 0 && (inner == nullptr || inner->empty())) {
    parts.used_variables = UsedVariables();
    return;
  }
  const syntax_tree::List<Token>& introduced = parts.introduced_variables;
  std::optional<IntroducedNames> names;
  if (!introduced.empty()) names.emplace(introduced);
  UsedVariables collected;
  collected.reserve(size + (inner == nullptr ? 0 : inner->size()));
  if (inner != nullptr) {
    if (names) {
      append_not_introduced(collected, *inner, *names);
    } else {
      collected.append(*inner);
    }
  }
  if (size != 0) {
    const bool for_host = names && is_for_host(parts.start_tag, introduced);
    for (const HtmlAttr& attr : attrs) {
      if (for_host && !is_control_flow_attribute(attr.key.content())) {
        append_leaves_not_introduced(collected, attr.used_variables, *names);
      } else {
        append_leaves(collected, attr.used_variables);
      }
    }
  }
  parts.used_variables = std::move(collected);
}

void fill_node_list(Node& node) {
  std::visit([](auto& parts) { fill_parts_list(parts); }, node.variant);
}

// Fills the used variables of `record` and of every node and body in it.
// Each list is built once, by copying the lists one level down: a body's
// list holds its elements' uses, a node's list its body's uses (less the
// names it introduces) and those of its attributes.
void fill_used_variables(Template& record) {
  // The nodes first (bodies at any depth, then each node's own list), then
  // the record's list from theirs.
  for (syntax_tree::TemplateElement& element : record.elements) {
    Node* node = element.node();
    if (!node) continue;
    if (auto* with_body = std::get_if<Node::WithBody>(&node->variant)) {
      fill_used_variables(with_body->body);
    }
    fill_node_list(*node);
  }
  record.used_variables.clear();
  fill_reads_of_elements(record);
}

std::string taken_message(const Token& variable, const std::string& location) {
  return "Cannot define variable '" + std::string(variable.content()) + "' in " + location +
         " - variable name is already taken. Variable shadowing is not allowed, use a different "
         "name.";
}

// The NFKC keys of the names one check compares, as views: an ASCII name
// is its own key and is viewed where it is held; the normal form of any
// other is kept here (a deque never moves what it holds).
class NameKeys {
 public:
  std::string_view of(std::string_view name) {
    if (is_ascii(name)) return name;
    return normalised_.emplace_back(python_syntax::nfkc(name));
  }

 private:
  std::deque<std::string> normalised_;
};

// The index of the first definition of each name.
using FirstDefinitions = std::unordered_map<std::string_view, std::size_t>;

// One of 64 classes of keys, by length and end bytes: a key whose class no
// definition has is looked up in no table. A template reads many names and
// defines few, so most reads are settled by this test alone.
std::uint64_t key_class(std::string_view key) {
  const unsigned first = key.empty() ? 0 : static_cast<unsigned char>(key.front());
  const unsigned last = key.empty() ? 0 : static_cast<unsigned char>(key.back());
  return std::uint64_t{1} << ((key.size() * 31 + first * 7 + last) & 63);
}

bool in_scope(std::span<const std::string> scope, std::string_view name) {
  return std::find(scope.begin(), scope.end(), name) != scope.end();
}

// A few names a node defines are searched in order where they were pushed;
// many (a hostile loop clause) are hashed.
constexpr std::size_t kLinearNames = 16;

// The walk of check_variable_definitions: each node in document order, with
// a body's nodes between its node and the node's next sibling.
void visit_nodes(const syntax_tree::List<syntax_tree::TemplateElement>& elements,
                 DefinitionChecks& checks, const ParserContext& ctx) {
  for (const syntax_tree::TemplateElement& element : elements) {
    const Node* node = element.node();
    if (!node) continue;
    const auto* with_body = std::get_if<Node::WithBody>(&node->variant);
    checks.node(node->start_tag(), introduced_of(*node), with_body != nullptr, ctx);
    if (with_body) {
      visit_nodes(with_body->body.elements, checks, ctx);
      checks.close();
    }
  }
}

}  // namespace

void DefinitionChecks::node(const syntax_tree::HtmlStartTag& tag,
                            const syntax_tree::List<Token>& introduced, bool opens_body,
                            const ParserContext& ctx) {
  const std::size_t base = scope_.size();
  if (opens_body) frames_.push_back(base);
  if (failure_) return;
  if (!introduced.empty()) define(tag, introduced, base, ctx);
  if (!failure_) check_attribute_definitions(tag, introduced, base, ctx);
  if (!opens_body) scope_.resize(base);
}

void DefinitionChecks::define(const syntax_tree::HtmlStartTag& tag,
                              const syntax_tree::List<Token>& introduced, std::size_t base,
                              const ParserContext& ctx) {
  // The message's words for the tag, written only on a failure.
  const auto location = [&] { return Definition{{}, tag.name.content()}.location(); };
  std::unordered_set<std::string> own;  // only for many names
  for (const Token& variable : introduced) {
    std::string name = variable_key(variable.content());
    const bool repeated = introduced.size() > kLinearNames
                              ? !own.insert(name).second
                              : in_scope(std::span(scope_).subspan(base), name);
    if (repeated) {
      failure_ = token_error(ctx,
                             "Cannot define variable '" + std::string(variable.content()) +
                                 "' more than once in " + location() +
                                 ". Use a distinct name for each binding.",
                             variable);
      break;
    }
    reads_.push_back({variable, tag.name.content()});
    if (in_scope(std::span(scope_.data(), base), name)) {
      failure_ = token_error(ctx, taken_message(variable, location()), variable);
      break;
    }
    scope_.push_back(std::move(name));
  }
}

void DefinitionChecks::check_attribute_definitions(const syntax_tree::HtmlStartTag& tag,
                                                   const syntax_tree::List<Token>& introduced,
                                                   std::size_t base, const ParserContext& ctx) {
  // Most templates have no nested template that defines a variable.
  if (!ctx.attribute_definitions || ctx.attribute_definitions->empty()) return;
  std::optional<bool> for_host;  // found at the first attribute that needs it
  for (const HtmlAttr& attr : tag.attrs) {
    // Only a template-valued attribute records definitions.
    if (attr.kind != syntax_tree::HtmlAttrKind::Template) continue;
    auto found =
        ctx.attribute_definitions->find({attr.token.start_index(), attr.token.end_index()});
    if (found == ctx.attribute_definitions->end()) continue;
    if (!for_host) for_host = is_for_host(tag, introduced);
    const std::span<const std::string> visible(
        scope_.data(),
        *for_host && !is_control_flow_attribute(attr.key.content()) ? scope_.size() : base);
    for (const Token& variable : found->second) {
      reads_.push_back({variable, {}});
      if (in_scope(visible, variable_key(variable.content()))) {
        failure_ = token_error(ctx, taken_message(variable, "nested template attribute"), variable);
        return;
      }
    }
  }
}

std::string DefinitionChecks::Definition::location() const {
  return tag.empty() ? "nested template attribute" : "tag '<" + std::string(tag) + ">'";
}

void DefinitionChecks::close() {
  if (frames_.empty()) return;
  scope_.resize(frames_.back());
  frames_.pop_back();
}

ParseStatus DefinitionChecks::finish(const Template& tree, const ParserContext& ctx) {
  if (!reads_.empty()) {
    // The first definition whose name the template reads: the definitions
    // are fewer than the reads, so they are the ones put in a table.
    NameKeys keys;
    FirstDefinitions first;
    first.reserve(reads_.size());
    std::uint64_t classes = 0;  // key_class of every definition
    for (std::size_t i = 0; i < reads_.size(); ++i) {
      const std::string_view key = keys.of(reads_[i].variable.content());
      classes |= key_class(key);
      first.try_emplace(key, i);
    }
    std::size_t failed = reads_.size();
    for (const Token& token : tree.used_variables) {
      const std::string_view key = keys.of(token.content());
      if ((classes & key_class(key)) == 0) continue;
      auto found = first.find(key);
      if (found != first.end()) failed = std::min(failed, found->second);
    }
    if (failed < reads_.size()) {
      const Definition& definition = reads_[failed];
      return parse_failure(token_error(
          ctx, taken_message(definition.variable, definition.location()), definition.variable));
    }
  }
  if (failure_) return parse_failure(*failure_);
  return {};
}

// ASCII text is its own normal form; most names are ASCII.
std::string variable_key(std::string_view name) {
  return is_ascii(name) ? std::string(name) : python_syntax::nfkc(name);
}

syntax_tree::List<Token> remove_introduced_variables(syntax_tree::List<Token> used,
                                               const syntax_tree::List<Token>& introduced) {
  if (introduced.empty()) return used;
  const IntroducedNames names(introduced);
  erase_if(used, [&](const Token& token) { return names.contains(token); });
  return used;
}

syntax_tree::List<Token> compute_used_variables(Template& tree) {
  fill_used_variables(tree);
  return {tree.used_variables.begin(), tree.used_variables.end()};
}

void fill_template_used_variables(Template& tree) { fill_used_variables(tree); }

std::size_t fill_node_used_variables(Node& node) {
  fill_node_list(node);
  return used_variables_of(node).size();
}

void fill_reads_of_elements(Template& record) {
  // Sized once before it is filled.
  std::size_t reads = 0;
  for (const syntax_tree::TemplateElement& element : record.elements) {
    if (const auto* expr = element.expr()) {
      reads += expr->used_variables.size();
    } else if (const Node* node = element.node()) {
      reads += used_variables_of(*node).size();
    }
  }
  fill_reads_of_elements(record, reads);
}

void fill_reads_of_elements(Template& record, std::size_t reads) {
  if (reads == 0) return;  // nothing to append
  record.used_variables.reserve(record.used_variables.size() + reads);
  for (const syntax_tree::TemplateElement& element : record.elements) {
    if (const auto* expr = element.expr()) {
      append_leaves(record.used_variables, expr->used_variables);
    } else if (const Node* node = element.node()) {
      record.used_variables.append(used_variables_of(*node));
    }
  }
}

ParseStatus check_variable_definitions(const Template& tree, const ParserContext& ctx) {
  DefinitionChecks checks;
  visit_nodes(tree.elements, checks, ctx);
  return checks.finish(tree, ctx);
}

}  // namespace dravo::template_parser
