#include "template/compiler.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "common/quote_text.h"
#include "common/template_tables.h"
#include "template/compiler_arguments.h"
#include "template/compiler_attributes.h"
#include "template/compiler_tags.h"
#include "template/checks_text.h"
#include "template/compiler_text.h"
#include "template/tag_rules_builtin.h"

namespace dravo::template_compiler {
namespace {

using syntax_tree::HtmlAttr;
using syntax_tree::HtmlAttrKind;
using syntax_tree::HtmlStartTag;
using syntax_tree::Node;
using syntax_tree::Template;
using syntax_tree::TemplateElement;
using syntax_tree::Token;
using template_parser::is_component_keyword_tag;
using template_parser::is_control_flow_tag;
using template_parser::is_d_is_attribute;
using template_parser::is_element_tag;
using template_parser::is_is_attribute;
using Elements = std::vector<TemplateElement>;

// --- node accessors ------------------------------------------------------------

HtmlStartTag& start_tag_of(Node& node) {
  return std::visit([](auto& v) -> HtmlStartTag& { return v.start_tag; }, node.variant);
}
const std::string& name_of(const Node& node) { return node.start_tag().name.content; }

std::vector<Token>& used_variables_of(Node& node) {
  return std::visit([](auto& v) -> std::vector<Token>& { return v.used_variables; }, node.variant);
}
std::vector<Token>& introduced_variables_of(Node& node) {
  return std::visit([](auto& v) -> std::vector<Token>& { return v.introduced_variables; },
                    node.variant);
}
bool contains_fills(const Node& node) {
  return std::visit([](const auto& v) { return v.contains_fills; }, node.variant);
}

// Where the node ends: after its end tag, or after a self-closing start tag.
std::size_t end_offset(const Node& node) {
  if (const auto* with_body = std::get_if<Node::WithBody>(&node.variant)) {
    return with_body->end_tag.token.end_index;
  }
  return node.start_tag().token.end_index;
}

CompiledValue node_span(const Node& node) {
  return span_argument(node.start_tag().token.start_index, end_offset(node));
}

// The node's body, or an empty one for a self-closing node.
Template take_body(Node& node) {
  if (auto* with_body = std::get_if<Node::WithBody>(&node.variant)) {
    return std::move(with_body->body);
  }
  return Template();
}

Node* as_node(TemplateElement& element) { return std::get_if<Node>(&element.variant); }

// Blank as the placement checks see it, so that chains end where they say.
bool is_blank_text(const TemplateElement& element) {
  const auto* text = std::get_if<syntax_tree::Text>(&element.variant);
  return text && template_parser::is_blank(text->token.content);
}

// --- phase 1: control-flow attributes become control-flow tags -------------------

constexpr std::string_view kIfDirectives[] = {"d-if", "d-elif", "d-else"};
constexpr std::string_view kForDirectives[] = {"d-empty", "d-for"};

template <std::size_t N>
std::optional<std::size_t> first_attribute_in(const std::vector<HtmlAttr>& attrs,
                                              const std::string_view (&keys)[N]) {
  for (std::size_t i = 0; i < attrs.size(); ++i) {
    if (std::find(std::begin(keys), std::end(keys), attrs[i].key.content) != std::end(keys)) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> directive_index(const Node& node) {
  const std::vector<HtmlAttr>& attrs = node.start_tag().attrs;
  if (auto i = first_attribute_in(attrs, kIfDirectives)) return i;
  return first_attribute_in(attrs, kForDirectives);
}

// The attribute that the wrapper tag carries for the directive: none, or the
// directive renamed to the tag's one allowed attribute.
CompileResult<std::optional<HtmlAttr>> wrapper_attribute(HtmlAttr directive) {
  const std::string& key = directive.key.content;
  const std::string prefix = "Unexpected TagRules for control flow tag '" + key + "': ";
  const syntax_tree::TagRules* rules = template_parser::builtin_tag_rules(key);
  if (rules == nullptr) return value_error(prefix + "not found in rules");
  if (!rules->allowed_attrs) return value_error(prefix + "allows any attributes");
  const std::vector<syntax_tree::AliasGroup>& groups = *rules->allowed_attrs;
  if (groups.empty()) return std::optional<HtmlAttr>();
  if (groups.size() > 1 || groups.front().size() != 1) {
    return value_error(prefix + "tag allows multiple attributes, expected at most one");
  }
  const std::string& name = groups.front().front();
  directive.key.content = name;
  directive.key.end_index = directive.key.start_index + name.size();
  return std::optional<HtmlAttr>(std::move(directive));
}

void remove_tokens(std::vector<Token>& from, const std::vector<Token>& tokens) {
  std::erase_if(from, [&](const Token& t) {
    return std::find(tokens.begin(), tokens.end(), t) != tokens.end();
  });
}

// Wraps a node that carries a control-flow attribute into the tag that the
// attribute stands for: <li d-for="x in xs"> becomes
// <d-for each="x in xs"><li></li></d-for>, spanning the same source range.
CompileResult<Node> wrap_control_flow_attribute(Node node, std::size_t index) {
  HtmlStartTag& tag = start_tag_of(node);
  HtmlAttr directive = std::move(tag.attrs[index]);
  tag.attrs.erase(tag.attrs.begin() + static_cast<std::ptrdiff_t>(index));
  remove_tokens(used_variables_of(node), directive.used_variables);

  const std::string key = directive.key.content;
  std::vector<Token> directive_used = directive.used_variables;
  DRAVO_COMPILE_ASSIGN(std::optional<HtmlAttr> attribute, wrapper_attribute(std::move(directive)));

  Node::WithBody wrapper;
  wrapper.start_tag.token.start_index = node.start_tag().token.start_index;
  wrapper.start_tag.token.end_index = node.start_tag().token.start_index;
  wrapper.start_tag.name.content = key;
  if (attribute) wrapper.start_tag.attrs.push_back(std::move(*attribute));
  wrapper.end_tag.token.content = "</" + key + ">";
  wrapper.end_tag.token.start_index = end_offset(node);
  wrapper.end_tag.token.end_index = end_offset(node);
  wrapper.end_tag.name.content = key;
  if (key == "d-for") wrapper.introduced_variables = std::move(introduced_variables_of(node));
  wrapper.used_variables = used_variables_of(node);
  wrapper.used_variables.insert(wrapper.used_variables.end(), directive_used.begin(),
                                directive_used.end());
  wrapper.body.elements.push_back(TemplateElement{std::move(node)});
  return Node{std::move(wrapper)};
}

[[gnu::noinline]] CompileResult<Elements> desugar_control_flow_attributes(Elements elements) {
  for (TemplateElement& element : elements) {
    Node* node = as_node(element);
    if (node == nullptr || is_control_flow_tag(name_of(*node))) continue;
    std::optional<std::size_t> index = directive_index(*node);
    if (!index) continue;
    DRAVO_COMPILE_ASSIGN(Node wrapper, wrap_control_flow_attribute(std::move(*node), *index));
    *node = std::move(wrapper);
  }
  return elements;
}

// --- phase 3: adjacent text ----------------------------------------------------------

CompiledValues merge_adjacent_text(CompiledValues values) {
  CompiledValues merged;
  merged.reserve(values.size());
  for (CompiledValue& value : values) {
    if (!merged.empty() && merged.back().variant.index() == value.variant.index()) {
      if (auto* text = std::get_if<CompiledValue::TextBlock>(&value.variant)) {
        std::get<CompiledValue::TextBlock>(merged.back().variant).text += text->text;
        continue;
      }
      if (auto* name = std::get_if<CompiledValue::Str>(&value.variant)) {
        std::get<CompiledValue::Str>(merged.back().variant).text += name->text;
        continue;
      }
    }
    merged.push_back(std::move(value));
  }
  return merged;
}

// --- calls built once a node's parts are compiled ---------------------------------------
//
// Kept out of line so that their temporaries stay off the recursive path.

[[gnu::noinline]] CompiledValue expr_call(const syntax_tree::Expr& expr) {
  return call("ExprNode", values_of(source_argument(), span_argument(expr.token),
                                    text_block(expr.value.content),
                                    raw_names(expr.used_variables)));
}

// (span, attribute calls, body, introduced names,) of one chain member.
[[gnu::noinline]] CompiledValue branch_value(Node& member, CompiledValues attrs,
                                             CompiledValues body) {
  return tuple(values_of(node_span(member), tuple(std::move(attrs)), list(std::move(body)),
                         unique_names(introduced_variables_of(member))));
}

// The union of the members' used names: exact texts, first occurrence kept.
[[gnu::noinline]] CompiledValue chain_used_names(std::vector<Node>& chain) {
  std::unordered_set<std::string> seen;
  CompiledValues names;
  for (Node& member : chain) {
    for (const Token& token : used_variables_of(member)) {
      if (seen.insert(token.content).second) names.push_back(str(token.content));
    }
  }
  return tuple(std::move(names));
}

[[gnu::noinline]] CompiledValue slot_call(Node& node, std::string_view call_name,
                                          CompiledValues attrs, CompiledValues body) {
  return call(std::string(call_name),
              values_of(source_argument(), node_span(node), tuple(std::move(attrs)),
                        list(std::move(body)), unique_names(used_variables_of(node)),
                        unique_names(introduced_variables_of(node))));
}

// Moves the meta attributes out of the node's start tag, leaving the others.
[[gnu::noinline]] std::vector<HtmlAttr> take_meta_attributes(Node& node) {
  std::vector<HtmlAttr>& attrs = start_tag_of(node).attrs;
  std::vector<HtmlAttr> metas;
  for (HtmlAttr& attr : attrs) {
    if (attr.kind == HtmlAttrKind::Meta) metas.push_back(std::move(attr));
  }
  std::erase_if(attrs, [](const HtmlAttr& a) { return a.kind == HtmlAttrKind::Meta; });
  return metas;
}

[[gnu::noinline]] CompileResult<CompiledValue> component_call(Node& node, CompiledValues attrs,
                                                              CompiledValues body,
                                                              std::span<const HtmlAttr> metas,
                                                              std::string_view kind) {
  CompiledValues arguments = values_of(
      source_argument(), node_span(node), tuple(std::move(attrs)), list(std::move(body)),
      unique_names(used_variables_of(node)),
      text_block(template_parser::ascii_lowered(std::string_view(name_of(node)).substr(2))),
      bool_value(contains_fills(node)));
  if (!metas.empty()) {
    DRAVO_COMPILE_ASSIGN(CompiledValue metadata, compile_component_metadata(metas, kind));
    arguments.push_back(std::move(metadata));
  }
  return call("ComponentNode", std::move(arguments));
}

// --- component and element tags ------------------------------------------------------------

[[gnu::noinline]] CompileResult<void> check_single_is_attribute(const Node& node) {
  const std::string& tag = name_of(node);
  const auto& attrs = node.start_tag().attrs;
  auto has = [&](bool (*test)(std::string_view, std::string_view)) {
    return std::any_of(attrs.begin(), attrs.end(),
                       [&](const HtmlAttr& a) { return test(tag, a.key.content); });
  };
  if (has(is_is_attribute) && has(is_d_is_attribute)) {
    return syntax_error("<" + tag + "> accepts either 'is' or 'd-is', not both");
  }
  return {};
}

// The literal name given by the tag's `is` attribute, unless bound.
[[gnu::noinline]] std::optional<std::string> static_is_value(const Node& node) {
  const std::string& tag = name_of(node);
  const auto& attrs = node.start_tag().attrs;
  if (std::any_of(attrs.begin(), attrs.end(),
                  [](const HtmlAttr& a) { return a.key.content == "d-bind"; })) {
    return std::nullopt;
  }
  for (const HtmlAttr& attr : attrs) {
    if (is_is_attribute(tag, attr.key.content) && attr.inner_value &&
        !attr.inner_value->content.empty()) {
      return attr.inner_value->content;
    }
  }
  return std::nullopt;
}

// <d-component is="Card"> names the component d-Card.
[[gnu::noinline]] CompileResult<void> rename_static_component(Node& node) {
  DRAVO_COMPILE_TRY(check_single_is_attribute(node));
  if (std::optional<std::string> name = static_is_value(node)) {
    HtmlStartTag& tag = start_tag_of(node);
    tag.name.content = "d-" + *name;
    std::erase_if(tag.attrs, [](const HtmlAttr& a) { return a.key.content == "is"; });
  }
  return {};
}

bool has_significant_children(const Template& body) {
  return std::any_of(body.elements.begin(), body.elements.end(),
                     [](const TemplateElement& e) { return !is_blank_text(e); });
}

// Turns a node with a body into a self-closing one.
void drop_body(Node& node) {
  auto& with_body = std::get<Node::WithBody>(node.variant);
  node = Node{Node::SelfClosing{std::move(with_body.start_tag), std::move(with_body.used_variables),
                                std::move(with_body.introduced_variables),
                                std::move(with_body.comments), with_body.contains_fills}};
}

// <d-element is="section"> becomes the plain element <section>, unless it has
// fills or a bound name. Returns whether the node is now a plain element.
[[gnu::noinline]] CompileResult<bool> lower_static_element(Node& node) {
  DRAVO_COMPILE_TRY(check_single_is_attribute(node));
  std::optional<std::string> name = static_is_value(node);
  if (contains_fills(node) || !name) return false;
  if (!is_valid_html_tag_name(*name)) {
    return syntax_error("<d-element>: " + quote_text(*name) + " is not a valid HTML tag name");
  }
  HtmlStartTag& tag = start_tag_of(node);
  tag.name.content = *name;
  std::erase_if(tag.attrs,
                [](const HtmlAttr& a) { return template_parser::equals_ascii_folded(a.key.content, "is"); });
  if (auto* with_body = std::get_if<Node::WithBody>(&node.variant);
      with_body && is_html_void_element(*name)) {
    if (has_significant_children(with_body->body)) {
      return syntax_error("<d-element>: void element '" + *name + "' cannot have children");
    }
    drop_body(node);
  }
  return true;
}

// --- control-flow chains --------------------------------------------------------------------

bool is_follower(std::string_view name, bool is_for) {
  if (is_for) return name == "d-empty";
  return name == "d-elif" || name == "d-else";
}

// Moves the followers after elements[i] into `chain` and leaves `i` on the
// last element consumed. Returns the blank texts after the last follower,
// which the caller emits after the chain's call.
[[gnu::noinline]] std::vector<std::string> collect_chain_followers(Elements& elements,
                                                                   std::size_t& i, bool is_for,
                                                                   std::vector<Node>& chain) {
  std::vector<std::string> held_back;
  for (std::size_t next = i + 1; next < elements.size(); ++next) {
    if (is_blank_text(elements[next])) {
      held_back.push_back(std::get<syntax_tree::Text>(elements[next].variant).token.content);
      continue;
    }
    Node* node = as_node(elements[next]);
    if (node == nullptr || !is_follower(name_of(*node), is_for)) break;
    chain.push_back(std::move(*node));
    held_back.clear();
    i = next;
  }
  i += held_back.size();  // They are emitted by the caller, not compiled again.
  return held_back;
}

[[gnu::noinline]] CompileResult<void> check_chain(const std::vector<Node>& chain,
                                                  std::string_view call_name,
                                                  std::string_view head) {
  if (chain.empty()) {
    return value_error(std::string(call_name) + " requires at least one node (" +
                       std::string(head) + ")");
  }
  if (name_of(chain.front()) != head) {
    return value_error("First node in " + std::string(call_name) + " group must be " +
                       std::string(head));
  }
  return {};
}

[[gnu::noinline]] std::unexpected<CompileError> too_deep() {
  return value_error("Template nesting is deeper than " + std::to_string(kMaxCompileDepth) +
                     " levels");
}

// --- the compiler ---------------------------------------------------------------------------

// Nested bodies are compiled by recursion, one level per nesting level. The
// functions on that path (compile, compile_elements, dispatch_node and the
// node compilers) take nodes by reference and leave every helper with
// node-sized temporaries out of line, so that a level costs little stack.
class Compiler {
 public:
  // Phases 1, 2 and 3 over one element list; every nested body comes back here.
  CompileResult<CompiledValues> compile(Template tree) {
    if (depth_ >= kMaxCompileDepth) return too_deep();
    ++depth_;
    CompileResult<CompiledValues> result = compile_elements(std::move(tree.elements));
    --depth_;
    return result;
  }

 private:
  [[gnu::noinline]] CompileResult<CompiledValues> compile_elements(Elements elements) {
    DRAVO_COMPILE_ASSIGN(Elements normalised, desugar_control_flow_attributes(std::move(elements)));
    CompiledValues out;
    for (std::size_t i = 0; i < normalised.size(); ++i) {
      if (std::holds_alternative<Node>(normalised[i].variant)) {
        DRAVO_COMPILE_TRY(dispatch_node(normalised, i, out));
      } else {
        append_leaf(normalised[i], out);
      }
    }
    return merge_adjacent_text(std::move(out));
  }

  // A Text or an Expr.
  [[gnu::noinline]] static void append_leaf(TemplateElement& element, CompiledValues& out) {
    if (auto* text = std::get_if<syntax_tree::Text>(&element.variant)) {
      out.push_back(text_block(std::move(text->token.content)));
    } else {
      out.push_back(expr_call(std::get<syntax_tree::Expr>(element.variant)));
    }
  }

  // Compiles the node at elements[i], advancing `i` past a chain's followers.
  [[gnu::noinline]] CompileResult<void> dispatch_node(Elements& elements, std::size_t& i,
                                                      CompiledValues& out) {
    Node& node = std::get<Node>(elements[i].variant);
    const std::string& name = name_of(node);
    if (name == "d-slot" || name == "d-fill") {
      return append(compile_slot_node(node, name == "d-slot" ? "SlotNode" : "FillNode"), out);
    }
    if (name == "d-for" || name == "d-if") return compile_chain(elements, i, out);
    if (name == "d-raw") {
      append_raw_text(node, out);
      return {};
    }
    if (is_component_keyword_tag(name)) {
      DRAVO_COMPILE_TRY(rename_static_component(node));
      return append(compile_component_node(node, "range"), out);
    }
    if (is_element_tag(name)) {
      DRAVO_COMPILE_ASSIGN(bool plain, lower_static_element(node));
      if (plain) return compile_html_element(node, out);
      return append(compile_component_node(node, "element"), out);
    }
    if (name.starts_with("d-")) return append(compile_component_node(node, "range"), out);
    return compile_html_element(node, out);
  }

  static CompileResult<void> append(CompileResult<CompiledValue> value, CompiledValues& out) {
    if (!value) return std::unexpected(std::move(value).error());
    out.push_back(std::move(*value));
    return {};
  }

  [[gnu::noinline]] static void append_raw_text(Node& node, CompiledValues& out) {
    for (TemplateElement& element : take_body(node).elements) {
      if (auto* text = std::get_if<syntax_tree::Text>(&element.variant)) {
        out.push_back(text_block(std::move(text->token.content)));
      }
    }
  }

  [[gnu::noinline]] CompileResult<void> compile_chain(Elements& elements, std::size_t& i,
                                                      CompiledValues& out) {
    const std::string head = name_of(std::get<Node>(elements[i].variant));
    const bool is_for = head == "d-for";
    std::vector<Node> chain;
    chain.push_back(std::move(std::get<Node>(elements[i].variant)));
    std::vector<std::string> held_back = collect_chain_followers(elements, i, is_for, chain);
    DRAVO_COMPILE_TRY(
        append(compile_control_flow_node(chain, is_for ? "ForNode" : "IfNode", head), out));
    for (std::string& text : held_back) out.push_back(text_block(std::move(text)));
    return {};
  }

  [[gnu::noinline]] CompileResult<CompiledValue> compile_control_flow_node(
      std::vector<Node>& chain, std::string_view call_name, std::string_view head) {
    DRAVO_COMPILE_TRY(check_chain(chain, call_name, head));
    CompiledValues branches;
    for (Node& member : chain) {
      DRAVO_COMPILE_ASSIGN(CompiledValues attrs, compile_attribute_calls(member.start_tag().attrs));
      DRAVO_COMPILE_ASSIGN(CompiledValues body, compile(take_body(member)));
      branches.push_back(branch_value(member, std::move(attrs), std::move(body)));
    }
    return call(std::string(call_name), values_of(source_argument(), tuple(std::move(branches)),
                                                  chain_used_names(chain)));
  }

  [[gnu::noinline]] CompileResult<CompiledValue> compile_slot_node(Node& node,
                                                                   std::string_view call_name) {
    DRAVO_COMPILE_ASSIGN(CompiledValues attrs, compile_attribute_calls(node.start_tag().attrs));
    DRAVO_COMPILE_ASSIGN(CompiledValues body, compile(take_body(node)));
    return slot_call(node, call_name, std::move(attrs), std::move(body));
  }

  [[gnu::noinline]] CompileResult<CompiledValue> compile_component_node(Node& node,
                                                                        std::string_view kind) {
    if (!name_of(node).starts_with("d-")) {
      return value_error("Component node must start with 'd-' prefix: " + name_of(node));
    }
    std::vector<HtmlAttr> metas = take_meta_attributes(node);
    DRAVO_COMPILE_ASSIGN(CompiledValues attrs, compile_attribute_calls(node.start_tag().attrs));
    DRAVO_COMPILE_ASSIGN(CompiledValues body, compile(take_body(node)));
    return component_call(node, std::move(attrs), std::move(body), metas, kind);
  }

  [[gnu::noinline]] CompileResult<void> compile_html_element(Node& node, CompiledValues& out) {
    DRAVO_COMPILE_TRY(open_element(node, out));
    if (auto* with_body = std::get_if<Node::WithBody>(&node.variant)) {
      DRAVO_COMPILE_ASSIGN(CompiledValues body, compile(std::move(with_body->body)));
      std::move(body.begin(), body.end(), std::back_inserter(out));
    }
    close_element(node, out);
    return {};
  }

  // "<name", the element attributes, and ">" for an element with a body.
  [[gnu::noinline]] static CompileResult<void> open_element(const Node& node,
                                                            CompiledValues& out) {
    out.push_back(text_block("<" + name_of(node)));
    DRAVO_COMPILE_ASSIGN(CompiledValues attrs, compile_element_attributes(node.start_tag()));
    std::move(attrs.begin(), attrs.end(), std::back_inserter(out));
    if (std::holds_alternative<Node::WithBody>(node.variant)) out.push_back(text_block(">"));
    return {};
  }

  // The end tag, repeating the start tag's name as written; "/>" for a void
  // element without a body (" />" after an unquoted value, which would
  // otherwise swallow the slash).
  [[gnu::noinline]] static void close_element(const Node& node, CompiledValues& out) {
    const std::string& name = name_of(node);
    if (std::holds_alternative<Node::WithBody>(node.variant)) {
      out.push_back(text_block("</" + name + ">"));
    } else if (is_html_void_element(name)) {
      out.push_back(text_block(ends_with_unquoted_value(node.start_tag()) ? " />" : "/>"));
    } else {
      out.push_back(text_block(">"));
      out.push_back(text_block("</" + name + ">"));
    }
  }

  std::size_t depth_ = 0;
};

}  // namespace

CompileResult<CompiledValues> compile_template_nodes(Template tree) {
  return Compiler().compile(std::move(tree));
}

}  // namespace dravo::template_compiler
