#include "template/compiler.h"

#include <algorithm>
#include <optional>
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
#include "template/compiler_text.h"

namespace dravo::template_compiler {
namespace {

using syntax_tree::HtmlAttr;
using syntax_tree::HtmlAttrKind;
using syntax_tree::HtmlStartTag;
using syntax_tree::Node;
using syntax_tree::Template;
using syntax_tree::TemplateElement;
using syntax_tree::Token;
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

bool is_blank_text(const TemplateElement& element) {
  const auto* text = std::get_if<syntax_tree::Text>(&element.variant);
  return text && trim_unicode_white_space(text->token.content).empty();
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
  std::optional<syntax_tree::TagRules> rules = control_flow_tag_rules(key);
  if (!rules) return value_error(prefix + "not found in rules");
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

CompileResult<Elements> desugar_control_flow_attributes(Elements elements) {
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

// --- the compiler ----------------------------------------------------------------------

class Compiler {
 public:
  // Phase 1, 2 and 3 over one element list; every nested body comes back here.
  CompileResult<CompiledValues> compile(Template tree) {
    if (depth_ >= kMaxCompileDepth) {
      return value_error("Template nesting is deeper than " + std::to_string(kMaxCompileDepth) +
                         " levels");
    }
    ++depth_;
    CompileResult<CompiledValues> result = compile_elements(std::move(tree.elements));
    --depth_;
    return result;
  }

 private:
  CompileResult<CompiledValues> compile_elements(Elements elements) {
    DRAVO_COMPILE_ASSIGN(Elements normalised, desugar_control_flow_attributes(std::move(elements)));
    CompiledValues out;
    for (std::size_t i = 0; i < normalised.size(); ++i) {
      TemplateElement& element = normalised[i];
      if (auto* text = std::get_if<syntax_tree::Text>(&element.variant)) {
        out.push_back(text_block(std::move(text->token.content)));
      } else if (auto* expr = std::get_if<syntax_tree::Expr>(&element.variant)) {
        out.push_back(compile_expr(*expr));
      } else {
        DRAVO_COMPILE_TRY(dispatch_node(normalised, i, out));
      }
    }
    return merge_adjacent_text(std::move(out));
  }

  static CompiledValue compile_expr(const syntax_tree::Expr& expr) {
    return call("ExprNode", values_of(source_argument(), span_argument(expr.token),
                                      text_block(expr.value.content),
                                      raw_names(expr.used_variables)));
  }

  // Compiles the node at `elements[i]`, advancing `i` past the followers of a
  // control-flow chain.
  CompileResult<void> dispatch_node(Elements& elements, std::size_t& i, CompiledValues& out) {
    Node& node = std::get<Node>(elements[i].variant);
    const std::string name = name_of(node);
    if (name == "d-slot" || name == "d-fill") {
      const char* call_name = name == "d-slot" ? "SlotNode" : "FillNode";
      DRAVO_COMPILE_ASSIGN(CompiledValue value, compile_slot_node(std::move(node), call_name));
      out.push_back(std::move(value));
    } else if (name == "d-for" || name == "d-if") {
      return compile_chain(elements, i, name, out);
    } else if (name == "d-raw") {
      compile_raw(std::move(node), out);
    } else if (is_component_keyword_tag(name)) {
      return compile_component_tag(std::move(node), out);
    } else if (is_element_tag(name)) {
      return compile_element_tag(std::move(node), out);
    } else if (name.starts_with("d-")) {
      DRAVO_COMPILE_ASSIGN(CompiledValue value, compile_component_node(std::move(node), "range"));
      out.push_back(std::move(value));
    } else {
      return compile_html_element(std::move(node), out);
    }
    return {};
  }

  // --- control flow ---

  CompileResult<void> compile_chain(Elements& elements, std::size_t& i, const std::string& head,
                                    CompiledValues& out) {
    const bool is_for = head == "d-for";
    std::vector<Node> chain;
    chain.push_back(std::move(std::get<Node>(elements[i].variant)));
    std::vector<std::string> held_back = collect_chain_followers(elements, i, is_for, chain);
    DRAVO_COMPILE_ASSIGN(CompiledValue value,
                         compile_control_flow_node(std::move(chain), is_for ? "ForNode" : "IfNode",
                                                   head));
    out.push_back(std::move(value));
    for (std::string& text : held_back) out.push_back(text_block(std::move(text)));
    return {};
  }

  // Moves the followers after elements[i] into `chain` and leaves `i` on the
  // last element consumed. Returns the blank texts after the last follower.
  static std::vector<std::string> collect_chain_followers(Elements& elements, std::size_t& i,
                                                          bool is_for, std::vector<Node>& chain) {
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
    // Blank texts after the last follower are emitted after the chain's call
    // and must not be compiled again.
    i += held_back.size();
    return held_back;
  }

  static bool is_follower(std::string_view name, bool is_for) {
    if (is_for) return name == "d-empty";
    return name == "d-elif" || name == "d-else";
  }

  CompileResult<CompiledValue> compile_control_flow_node(std::vector<Node> chain,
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
    CompiledValues branches;
    std::vector<std::string> used;
    std::unordered_set<std::string> seen;
    for (Node& member : chain) {
      for (const Token& token : used_variables_of(member)) {
        if (seen.insert(token.content).second) used.push_back(token.content);
      }
      CompiledValue span = node_span(member);
      DRAVO_COMPILE_ASSIGN(CompiledValues attrs, compile_attribute_calls(member.start_tag().attrs));
      CompiledValue introduced = unique_names(introduced_variables_of(member));
      DRAVO_COMPILE_ASSIGN(CompiledValues body, compile(take_body(member)));
      branches.push_back(tuple(values_of(std::move(span), tuple(std::move(attrs)),
                                         list(std::move(body)), std::move(introduced))));
    }
    CompiledValues names;
    for (std::string& name : used) names.push_back(str(std::move(name)));
    return call(std::string(call_name),
                values_of(source_argument(), tuple(std::move(branches)), tuple(std::move(names))));
  }

  // --- raw, slots and fills ---

  static void compile_raw(Node node, CompiledValues& out) {
    for (TemplateElement& element : take_body(node).elements) {
      if (auto* text = std::get_if<syntax_tree::Text>(&element.variant)) {
        out.push_back(text_block(std::move(text->token.content)));
      }
    }
  }

  CompileResult<CompiledValue> compile_slot_node(Node node, std::string_view call_name) {
    CompiledValue span = node_span(node);
    DRAVO_COMPILE_ASSIGN(CompiledValues attrs, compile_attribute_calls(node.start_tag().attrs));
    DRAVO_COMPILE_ASSIGN(CompiledValues body, compile(take_body(node)));
    return call(std::string(call_name),
                values_of(source_argument(), std::move(span), tuple(std::move(attrs)),
                          list(std::move(body)), unique_names(used_variables_of(node)),
                          unique_names(introduced_variables_of(node))));
  }

  // --- components ---

  static CompileResult<void> check_single_is_attribute(const Node& node) {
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
  static std::optional<std::string> static_is_value(const Node& node) {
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

  CompileResult<void> compile_component_tag(Node node, CompiledValues& out) {
    DRAVO_COMPILE_TRY(check_single_is_attribute(node));
    if (std::optional<std::string> name = static_is_value(node)) {
      HtmlStartTag& tag = start_tag_of(node);
      tag.name.content = "d-" + *name;
      std::erase_if(tag.attrs, [](const HtmlAttr& a) { return a.key.content == "is"; });
    }
    DRAVO_COMPILE_ASSIGN(CompiledValue value, compile_component_node(std::move(node), "range"));
    out.push_back(std::move(value));
    return {};
  }

  CompileResult<void> compile_element_tag(Node node, CompiledValues& out) {
    DRAVO_COMPILE_TRY(check_single_is_attribute(node));
    std::optional<std::string> name = static_is_value(node);
    if (contains_fills(node) || !name) {
      DRAVO_COMPILE_ASSIGN(CompiledValue value, compile_component_node(std::move(node), "element"));
      out.push_back(std::move(value));
      return {};
    }
    if (!is_valid_html_tag_name(*name)) {
      return syntax_error("<d-element>: " + quote_text(*name) + " is not a valid HTML tag name");
    }
    HtmlStartTag& tag = start_tag_of(node);
    tag.name.content = *name;
    std::erase_if(tag.attrs, [](const HtmlAttr& a) {
      return equals_ignoring_ascii_case(a.key.content, "is");
    });
    if (auto* with_body = std::get_if<Node::WithBody>(&node.variant);
        with_body && is_html_void_element(*name)) {
      if (has_significant_children(with_body->body)) {
        return syntax_error("<d-element>: void element '" + *name + "' cannot have children");
      }
      node = Node{Node::SelfClosing{std::move(with_body->start_tag),
                                    std::move(with_body->used_variables),
                                    std::move(with_body->introduced_variables),
                                    std::move(with_body->comments), with_body->contains_fills}};
    }
    return compile_html_element(std::move(node), out);
  }

  static bool has_significant_children(const Template& body) {
    return std::any_of(body.elements.begin(), body.elements.end(),
                       [](const TemplateElement& e) { return !is_blank_text(e); });
  }

  CompileResult<CompiledValue> compile_component_node(Node node, std::string_view kind) {
    const std::string& tag = name_of(node);
    if (!tag.starts_with("d-")) {
      return value_error("Component node must start with 'd-' prefix: " + tag);
    }
    CompiledValue span = node_span(node);
    std::string component = ascii_lowercase(std::string_view(tag).substr(2));
    std::vector<HtmlAttr> ordinary;
    std::vector<HtmlAttr> metas;
    for (HtmlAttr& attr : start_tag_of(node).attrs) {
      (attr.kind == HtmlAttrKind::Meta ? metas : ordinary).push_back(std::move(attr));
    }
    DRAVO_COMPILE_ASSIGN(CompiledValues attrs, compile_attribute_calls(ordinary));
    DRAVO_COMPILE_ASSIGN(CompiledValues body, compile(take_body(node)));
    CompiledValues arguments = values_of(
        source_argument(), std::move(span), tuple(std::move(attrs)), list(std::move(body)),
        unique_names(used_variables_of(node)), text_block(std::move(component)),
        bool_value(contains_fills(node)));
    if (!metas.empty()) {
      DRAVO_COMPILE_ASSIGN(CompiledValue metadata, compile_component_metadata(metas, kind));
      arguments.push_back(std::move(metadata));
    }
    return call("ComponentNode", std::move(arguments));
  }

  // --- HTML elements ---

  CompileResult<void> compile_html_element(Node node, CompiledValues& out) {
    const std::string name = name_of(node);
    out.push_back(text_block("<" + name));
    DRAVO_COMPILE_ASSIGN(CompiledValues attrs, compile_element_attributes(node.start_tag()));
    std::move(attrs.begin(), attrs.end(), std::back_inserter(out));
    if (auto* with_body = std::get_if<Node::WithBody>(&node.variant)) {
      out.push_back(text_block(">"));
      DRAVO_COMPILE_ASSIGN(CompiledValues body, compile(std::move(with_body->body)));
      std::move(body.begin(), body.end(), std::back_inserter(out));
      out.push_back(text_block("</" + name + ">"));
    } else if (is_html_void_element(name)) {
      out.push_back(text_block("/>"));
    } else {
      out.push_back(text_block(">"));
      out.push_back(text_block("</" + name + ">"));
    }
    return {};
  }

  std::size_t depth_ = 0;
};

}  // namespace

CompileResult<CompiledValues> compile_template_nodes(Template tree) {
  return Compiler().compile(std::move(tree));
}

}  // namespace dravo::template_compiler
