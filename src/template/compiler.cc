#include "template/compiler.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/quote_text.h"
#include "common/template_tables.h"
#include "template/compiler_arguments.h"
#include "template/compiler_attributes.h"
#include "template/compiler_python_writer.h"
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
using template_parser::is_d_is_attribute;
using template_parser::is_element_tag;
using template_parser::is_is_attribute;

// --- node accessors ------------------------------------------------------------

std::string_view name_of(const Node& node) { return node.start_tag().name.content(); }

// Where the node ends: after its end tag, or after a self-closing start tag.
std::size_t end_offset(const Node& node) {
  if (const auto* with_body = std::get_if<Node::WithBody>(&node.variant)) {
    return with_body->end_tag.token.end_index();
  }
  return node.start_tag().token.end_index();
}

// Where the element ends in the source.
std::size_t element_end(const TemplateElement& element) {
  if (const Node* node = element.node()) return end_offset(*node);
  if (const auto* expr = element.expr()) {
    return expr->token.end_index();
  }
  return std::get<syntax_tree::Text>(element.variant).token.end_index();
}

// About how many bytes the compiled list of `tree` takes: a few times its
// source (about 3x for a page of markup). Making the room once saves copying
// the output as it grows. Bounded to a few megabytes, since the offsets of a
// tree built by hand need not be true; a larger output grows from there.
std::size_t expected_output_size(const Template& tree) {
  constexpr std::size_t kMaxSource = std::size_t{1} << 20;
  const std::size_t source = tree.elements.empty() ? 0 : element_end(tree.elements.back());
  return 4 * std::min(source, kMaxSource) + 256;
}

// Blank as the placement checks see it, so that chains end where they say.
// Markup text is nearly always ASCII, so its first ASCII byte that is not
// white space decides; text with other bytes goes to the full Unicode test.
bool is_blank_text(const TemplateElement& element) {
  const auto* text = std::get_if<syntax_tree::Text>(&element.variant);
  if (text == nullptr) return false;
  for (const char c : text->token.content()) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == ' ' || (byte >= '\t' && byte <= '\r')) continue;
    if (byte < 0x80) return false;
    return template_parser::is_blank(text->token.content());
  }
  return true;
}

// An element of the tree spans several cache lines, all of which the
// compile of a node reads, and a large tree does not stay in cache: the
// walk asks for the next element's lines while it compiles the one before,
// rather than wait on memory at each.
void prefetch_element(const TemplateElement& element) {
  const char* const first = reinterpret_cast<const char*>(&element);
  for (std::size_t at = 0; at < sizeof(TemplateElement); at += 64) __builtin_prefetch(first + at);
  __builtin_prefetch(first + sizeof(TemplateElement) - 1);
}

// --- the nodes being compiled ------------------------------------------------------
//
// The compiler reads the tree in place and never changes it, nor copies any
// of it. What the compile rewrites in a node (a control-flow attribute taken
// off and made the tag around it, a component renamed, an element's body
// dropped) is recorded beside the node, in its WorkNode.

// The names a node uses as the compile sees them: the node's list less the
// names of the control-flow attributes taken off it, then, for the tag that
// such an attribute stands for, the names of the attribute itself.
// The control-flow attributes taken off a node, in order. A node rarely
// carries more than one, so they are kept inline: the compile makes no
// allocation per wrapped node.
class TakenOff {
 public:
  void push_back(const HtmlAttr* attr) {
    if (size_ < kInline) {
      inline_[size_] = attr;
    } else {
      more_.push_back(attr);
    }
    ++size_;
    for (const Token& used : attr->used_variables) {
      first_start_ = std::min(first_start_, used.start_index());
      last_start_ = std::max(last_start_, used.start_index());
    }
  }
  void clear() {
    size_ = 0;
    more_.clear();
    first_start_ = kNone;
    last_start_ = 0;
  }
  // Whether a name that starts at `start` can be among the attributes' used
  // names: nearly every name of a node's list lies outside their range.
  bool may_hold(std::size_t start) const { return start >= first_start_ && start <= last_start_; }
  template <class Predicate>
  bool any_of(Predicate&& test) const {
    const std::size_t inline_size = std::min(size_, kInline);
    return std::any_of(inline_.begin(), inline_.begin() + inline_size, test) ||
           std::any_of(more_.begin(), more_.end(), test);
  }

 private:
  static constexpr std::size_t kInline = 3;
  std::array<const HtmlAttr*, kInline> inline_{};
  std::size_t size_ = 0;
  std::vector<const HtmlAttr*> more_;  // Those after the first kInline.
  // The range of the start offsets of their used names; empty for none.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t first_start_ = kNone;
  std::size_t last_start_ = 0;
};

struct UsedNames {
  const syntax_tree::UsedVariables* listed = nullptr;
  TakenOff taken_off;
  std::span<const Token> own;

  template <class F>
  void for_each(F&& f) const {
    if (listed != nullptr) {
      for (const Token& token : *listed) {
        if (!is_taken_off(token)) f(token);
      }
    }
    for (const Token& token : own) f(token);
  }

 private:
  bool is_taken_off(const Token& token) const {
    if (!taken_off.may_hold(token.start_index())) return false;
    return taken_off.any_of([&](const HtmlAttr* attr) {
      return std::any_of(attr->used_variables.begin(), attr->used_variables.end(),
                         [&](const Token& used) { return same_token(used, token); });
    });
  }
  // Token equality with the offsets compared first: they nearly always
  // differ, and cost less to compare than the texts.
  static bool same_token(const Token& a, const Token& b) {
    return a.start_index() == b.start_index() && a.end_index() == b.end_index() &&
           a.line_col() == b.line_col() && same_bytes(a.content(), b.content());
  }
};

// Reset field by field, without a temporary, by set_work_node and
// wrap_control_flow_attribute: a field added here is set in both.
struct WorkNode {
  // The node in the tree; for the tag that a control-flow attribute stands
  // for, the node that carries the attribute.
  const Node* node = nullptr;
  const HtmlStartTag* start_tag = nullptr;  // The node's, read without a visit.
  std::string_view name;
  std::unique_ptr<std::string> renamed;  // Holds `name` once the compile renames the node.
  AttributeList attrs;
  UsedNames used;
  std::span<const Token> introduced;
  bool contains_fills = false;
  std::size_t start = 0;  // The source range of the node.
  std::size_t end = 0;
  bool has_body = false;
  const Template* body = nullptr;  // Its body in the tree, if it has one.
  WorkNode* inner = nullptr;       // Instead of `body`: a wrapper's only child.
};

// Holds the wrapped nodes of one compile: they are made in blocks and all
// freed at its end (their number is at most that of the attributes), so a
// wrapped node costs no allocation of its own.
class WrappedNodes {
 public:
  WorkNode* make(WorkNode&& node) {
    if (blocks_.empty() || used_ == kBlock) {
      blocks_.push_back(std::make_unique<WorkNode[]>(kBlock));
      used_ = 0;
    }
    WorkNode* made = &blocks_.back()[used_++];
    *made = std::move(node);
    return made;
  }

 private:
  static constexpr std::size_t kBlock = 32;
  std::vector<std::unique_ptr<WorkNode[]>> blocks_;
  std::size_t used_ = 0;
};

// The fields common to both kinds of node, read from `v` after one test of
// the kind.
template <class V>
void set_node_fields(WorkNode& work, const V& v) {
  work.start_tag = &v.start_tag;
  work.name = v.start_tag.name.content();
  work.attrs.reset(v.start_tag.attrs);
  work.used.listed = &v.used_variables;
  work.introduced = v.introduced_variables;
  work.contains_fills = v.contains_fills;
  work.start = v.start_tag.token.start_index();
}

// Sets `work` to the node as it is in the tree. Storage that `work` holds
// from an earlier node is reused.
[[gnu::noinline]] void set_work_node(WorkNode& work, const Node& node) {
  work.node = &node;
  work.renamed.reset();
  work.used.taken_off.clear();
  work.used.own = {};
  work.inner = nullptr;
  if (const auto* with_body = std::get_if<Node::WithBody>(&node.variant)) {
    set_node_fields(work, *with_body);
    work.end = with_body->end_tag.token.end_index();
    work.has_body = true;
    work.body = &with_body->body;
  } else {
    const auto& self_closing = std::get<Node::SelfClosing>(node.variant);
    set_node_fields(work, self_closing);
    work.end = self_closing.start_tag.token.end_index();
    work.has_body = false;
    work.body = nullptr;
  }
}

void rename(WorkNode& work, std::string name) {
  work.renamed = std::make_unique<std::string>(std::move(name));
  work.name = *work.renamed;
}

// --- phase 1: control-flow attributes become control-flow tags -------------------

// Names are compared inline: the compile tests every tag and attribute name
// against a few constants, and string_view's own comparisons are calls.
[[gnu::always_inline]] inline bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), b.size()) == 0;
}

// Whether `name` starts with "d-", as the names of built-in tags, components
// and control-flow attributes do.
[[gnu::always_inline]] inline bool has_d_prefix(std::string_view name) {
  return name.size() >= 2 && name[0] == 'd' && name[1] == '-';
}

// The control-flow directives by number: the if group, then the for group.
// The tags they stand for have the same names.
constexpr std::size_t kDirectiveCount = template_parser::kIfGroup.size() +
                                        template_parser::kForGroup.size();

constexpr std::string_view directive_key(std::size_t directive) {
  const std::size_t ifs = template_parser::kIfGroup.size();
  return directive < ifs ? template_parser::kIfGroup[directive]
                         : template_parser::kForGroup[directive - ifs];
}

bool is_if_directive(std::size_t directive) {
  return directive < template_parser::kIfGroup.size();
}

// The number of the directive that `key` names, or kDirectiveCount.
std::size_t directive_number(std::string_view key) {
  if (!has_d_prefix(key)) return kDirectiveCount;  // Most names: one test.
  for (std::size_t directive = 0; directive < kDirectiveCount; ++directive) {
    if (same_text(key, directive_key(directive))) return directive;
  }
  return kDirectiveCount;
}

// The first kept attribute of the if group, else the first of the for group,
// else kNoDirective. A plain index rather than an optional: the walk asks
// this of every node, and an optional comes back through memory in two
// halves that the caller then reads as one, which stalls.
constexpr std::size_t kNoDirective = static_cast<std::size_t>(-1);

std::size_t directive_index(const AttributeList& attrs) {
  std::size_t first_for = kNoDirective;
  for (std::size_t i = 0; i < attrs.all().size(); ++i) {
    const std::size_t directive = directive_number(attrs.all()[i].key.content());
    if (directive == kDirectiveCount || !attrs.kept(i)) continue;
    if (is_if_directive(directive)) return i;
    if (first_for == kNoDirective) first_for = i;
  }
  return first_for;
}

bool is_builtin_control_flow_tag(std::string_view name) {
  return directive_number(name) != kDirectiveCount;
}

// The name of the node as the compile sees it: the tag that its control-flow
// attribute stands for, if it has one.
std::string_view desugared_name(const Node& node) {
  const std::string_view name = name_of(node);
  if (is_builtin_control_flow_tag(name)) return name;
  const syntax_tree::List<HtmlAttr>& attrs = node.start_tag().attrs;
  if (const std::size_t index = directive_index(AttributeList(attrs)); index != kNoDirective) {
    return attrs[index].key.content();
  }
  return name;
}

// The name under which the tag that the directive `key` stands for carries
// the directive's value: none, or the tag's one allowed attribute.
[[gnu::noinline]] std::unexpected<CompileError> unexpected_rules(std::string_view key,
                                                                 std::string_view fault) {
  return value_error("Unexpected TagRules for control flow tag '" + std::string(key) + "': " +
                     std::string(fault));
}

CompileResult<std::optional<std::string_view>> look_up_wrapper_attribute(std::string_view key) {
  const syntax_tree::TagRules* rules = template_parser::builtin_tag_rules(key);
  if (rules == nullptr) return unexpected_rules(key, "not found in rules");
  if (!rules->allowed_attrs) return unexpected_rules(key, "allows any attributes");
  const std::vector<syntax_tree::AliasGroup>& groups = *rules->allowed_attrs;
  if (groups.empty()) return std::optional<std::string_view>();
  if (groups.size() > 1 || groups.front().size() != 1) {
    return unexpected_rules(key, "tag allows multiple attributes, expected at most one");
  }
  return std::optional<std::string_view>(groups.front().front());
}

// The same, looked up once per directive: the built-in rules never change.
const CompileResult<std::optional<std::string_view>>& wrapper_attribute_name(
    std::size_t directive) {
  using Answers = std::array<CompileResult<std::optional<std::string_view>>, kDirectiveCount>;
  static const Answers answers = [] {
    Answers looked_up;
    for (std::size_t d = 0; d < kDirectiveCount; ++d) {
      looked_up[d] = look_up_wrapper_attribute(directive_key(d));
    }
    return looked_up;
  }();
  return answers[directive];
}

// Wraps a node that carries a control-flow attribute into the tag that the
// attribute stands for: <li d-for="x in xs"> becomes
// <d-for each="x in xs"><li></li></d-for>, spanning the same source range.
// `work` becomes the wrapper, holding the node as its inner one.
[[gnu::noinline]] CompileResult<void> wrap_control_flow_attribute(WorkNode& work,
                                                                  std::size_t index,
                                                                  WrappedNodes& wrapped) {
  const HtmlAttr& directive = work.attrs.all()[index];
  std::string_view key = directive.key.content();
  DRAVO_COMPILE_ASSIGN(std::optional<std::string_view> attribute,
                       wrapper_attribute_name(directive_number(key)));
  WorkNode* const inner = wrapped.make(std::move(work));
  inner->attrs.remove(index);
  inner->used.taken_off.push_back(&directive);

  // `work` is moved from: each field is set again (node, start_tag, start
  // and end keep their values, which a move copies).
  work.name = key;
  work.renamed.reset();
  if (attribute) {
    work.attrs.reset(std::span(&directive, 1), *attribute);
  } else {
    work.attrs.reset({});
  }
  work.used.listed = inner->used.listed;
  work.used.taken_off = inner->used.taken_off;
  work.used.own = directive.used_variables;
  if (same_text(key, "d-for")) {
    work.introduced = inner->introduced;
    inner->introduced = {};
  } else {
    work.introduced = {};
  }
  work.contains_fills = false;
  work.has_body = true;
  work.body = nullptr;
  work.inner = inner;
  return {};
}

// Wraps the node into the tag that its control-flow attribute stands for, if
// it has one.
CompileResult<void> desugar(WorkNode& work, WrappedNodes& wrapped) {
  if (is_builtin_control_flow_tag(work.name)) return {};
  const std::size_t index = directive_index(work.attrs);
  if (index == kNoDirective) return {};
  return wrap_control_flow_attribute(work, index, wrapped);
}

// --- calls written once a node's parts are known ---------------------------------------

// ExprNode(source, span, expression text, used names), written whole.
[[gnu::noinline]] void write_expr_call(PythonWriter& out, const syntax_tree::Expr& expr) {
  constexpr std::string_view kName = "ExprNode";
  const std::string_view text = expr.value.content();
  char* p = out.begin_whole(kName.size() + kMaxSourceCallHeadSize + 2 +
                            max_text_block_size(text.size()) + 2 +
                            max_raw_names_size(expr.used_variables) + 1);
  p = put_source_call_head_at(p, kName, expr.token.start_index(), expr.token.end_index());
  p = put_at(p, ", ");
  p = put_text_block_at(p, text);
  p = put_at(p, ", ");
  p = put_raw_names_at(p, expr.used_variables);
  *p++ = ')';
  out.end_whole(p);
}

bool has_meta_attributes(const AttributeList& attrs) {
  return attrs.any_of([](const HtmlAttr& a) { return a.kind == HtmlAttrKind::Meta; });
}

// --- component and element tags ------------------------------------------------------------

[[gnu::noinline]] CompileResult<void> check_single_is_attribute(const WorkNode& work) {
  const std::string_view tag = work.name;
  auto has = [&](bool (*test)(std::string_view, std::string_view)) {
    return work.attrs.any_of([&](const HtmlAttr& a) { return test(tag, work.attrs.key_of(a)); });
  };
  if (has(is_is_attribute) && has(is_d_is_attribute)) {
    return syntax_error("<" + std::string(tag) + "> accepts either 'is' or 'd-is', not both");
  }
  return {};
}

// The literal name given by the tag's `is` attribute, unless bound.
[[gnu::noinline]] std::optional<std::string> static_is_value(const WorkNode& work) {
  const std::string_view tag = work.name;
  const AttributeList& attrs = work.attrs;
  if (attrs.any_of([&](const HtmlAttr& a) { return attrs.key_of(a) == "d-bind"; })) {
    return std::nullopt;
  }
  std::optional<std::string> value;
  attrs.any_of([&](const HtmlAttr& attr) {
    if (is_is_attribute(tag, attrs.key_of(attr)) && attr.inner_value &&
        !attr.inner_value->content().empty()) {
      value = attr.inner_value->content();
      return true;
    }
    return false;
  });
  return value;
}

// Takes off every kept attribute whose key passes `test`.
template <class Predicate>
void remove_attributes(AttributeList& attrs, Predicate&& test) {
  for (std::size_t i = 0; i < attrs.all().size(); ++i) {
    if (attrs.kept(i) && test(attrs.key_of(attrs.all()[i]))) attrs.remove(i);
  }
}

// <d-component is="Card"> names the component d-Card.
[[gnu::noinline]] CompileResult<void> rename_static_component(WorkNode& work) {
  DRAVO_COMPILE_TRY(check_single_is_attribute(work));
  if (std::optional<std::string> name = static_is_value(work)) {
    rename(work, "d-" + *name);
    remove_attributes(work.attrs, [](std::string_view key) { return key == "is"; });
  }
  return {};
}

bool has_significant_children(const WorkNode& work) {
  if (work.inner) return true;
  return work.body && std::any_of(work.body->elements.begin(), work.body->elements.end(),
                                  [](const TemplateElement& e) { return !is_blank_text(e); });
}

// Turns a node with a body into a self-closing one, which ends with its
// start tag.
void drop_body(WorkNode& work) {
  work.has_body = false;
  work.body = nullptr;
  work.inner = nullptr;
  work.end = work.start_tag->token.end_index();
}

// <d-element is="section"> becomes the plain element <section>, unless it has
// fills or a bound name. Returns whether the node is now a plain element.
[[gnu::noinline]] CompileResult<bool> lower_static_element(WorkNode& work) {
  DRAVO_COMPILE_TRY(check_single_is_attribute(work));
  std::optional<std::string> name = static_is_value(work);
  if (work.contains_fills || !name) return false;
  if (!is_valid_html_tag_name(*name)) {
    return syntax_error("<d-element>: " + quote_text(*name) + " is not a valid HTML tag name");
  }
  rename(work, *name);
  remove_attributes(work.attrs, [](std::string_view key) {
    return template_parser::equals_ascii_folded(key, "is");
  });
  if (work.has_body && is_html_void_element(*name)) {
    if (has_significant_children(work)) {
      return syntax_error("<d-element>: void element '" + *name + "' cannot have children");
    }
    drop_body(work);
  }
  return true;
}

// --- control-flow chains --------------------------------------------------------------------

bool is_follower(std::string_view name, bool is_for) {
  if (is_for) return same_text(name, "d-empty");
  return same_text(name, "d-elif") || same_text(name, "d-else");
}

// The elements of `rest` (those after a chain's head) that the chain takes:
// its followers, with the blank texts between them. `followers` counts the
// elements up to the last follower; the blank texts after it are taken too,
// and emitted after the chain's call.
struct ChainExtent {
  std::size_t followers = 0;
  std::size_t taken = 0;
};

[[gnu::noinline]] ChainExtent chain_extent(std::span<const TemplateElement> rest, bool is_for) {
  ChainExtent extent;
  for (std::size_t next = 0; next < rest.size(); ++next) {
    if (is_blank_text(rest[next])) continue;
    const Node* node = rest[next].node();
    if (node == nullptr || !is_follower(desugared_name(*node), is_for)) break;
    extent.followers = next + 1;
  }
  extent.taken = extent.followers;
  while (extent.taken < rest.size() && is_blank_text(rest[extent.taken])) ++extent.taken;
  return extent;
}

[[gnu::noinline]] CompileResult<void> check_chain(const std::vector<WorkNode>& chain,
                                                  std::string_view call_name,
                                                  std::string_view head) {
  if (chain.empty()) {
    return value_error(std::string(call_name) + " requires at least one node (" +
                       std::string(head) + ")");
  }
  if (!same_text(chain.front().name, head)) {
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
// functions on that path (compile_into, compile_items, dispatch_node and the
// node compilers) take nodes by reference and leave every helper with
// node-sized temporaries out of line, so that a level costs little stack.
//
// Everything is written to `out_` in source order as it is compiled, so a
// failure leaves a partial output, which the caller drops.
class Compiler {
 public:
  explicit Compiler(std::string& out) : out_(out) {}

  // The whole template as a list.
  CompileResult<void> compile(const Template& tree) {
    out_.reserve_room(expected_output_size(tree));
    out_.open_list();
    DRAVO_COMPILE_TRY(compile_into(tree.elements));
    out_.close_list();
    return {};
  }

  PythonWriter& writer() { return out_; }

 private:
  // Compiles one element list (a body in the tree) as items of the open
  // container; every nested body comes back here. Kept to one frame per
  // nesting level with few temporaries, as the recursion runs through it.
  [[gnu::noinline]] CompileResult<void> compile_into(std::span<const TemplateElement> elements) {
    if (depth_ >= kMaxCompileDepth) return too_deep();
    ++depth_;
    CompileResult<void> result;
    if (!elements.empty()) prefetch_element(elements[0]);
    for (std::size_t i = 0; i < elements.size() && result; ++i) {
      if (i + 1 < elements.size()) prefetch_element(elements[i + 1]);
      const Node* node = elements[i].node();
      if (node == nullptr) {
        write_leaf(elements[i]);
        continue;
      }
      WorkNode& work = level_node();
      set_work_node(work, *node);
      std::size_t taken = 0;
      result = desugar(work, wrapped_);
      if (result) result = dispatch_node(work, elements.subspan(i + 1), taken);
      i += taken;
    }
    --depth_;
    return result;
  }

  // The same for the one node that a wrapper holds.
  CompileResult<void> compile_into(WorkNode& inner) {
    if (depth_ >= kMaxCompileDepth) return too_deep();
    ++depth_;
    CompileResult<void> result = compile_wrapped(inner);
    --depth_;
    return result;
  }

  // The node's body: in the tree, the wrapped node of a wrapper, or an
  // empty one for a self-closing node.
  CompileResult<void> compile_body_into(WorkNode& work) {
    if (work.inner) return compile_into(*work.inner);
    if (work.body) return compile_into(work.body->elements);
    return compile_into(std::span<const TemplateElement>());
  }

  // The body as a list of its own.
  [[gnu::noinline]] CompileResult<void> compile_body(WorkNode& work) {
    out_.open_list();
    DRAVO_COMPILE_TRY(compile_body_into(work));
    out_.close_list();
    return {};
  }

  // The node compiled at the current nesting level, kept here rather than on
  // the stack, which the recursion spends once per level. Deeper levels
  // have their own; chain members and wrapped nodes live elsewhere.
  WorkNode& level_node() {
    if (level_nodes_.size() <= depth_) level_nodes_.resize(depth_ + 1);
    std::unique_ptr<WorkNode>& node = level_nodes_[depth_];
    if (!node) node = std::make_unique<WorkNode>();
    return *node;
  }

  // The members of the chain compiled at the current nesting level, kept
  // for the same reason: a chain's bodies are one level deeper, so no two
  // chains being compiled share a level, and the storage is reused.
  std::vector<WorkNode>& level_chain() {
    if (level_chains_.size() <= depth_) level_chains_.resize(depth_ + 1);
    return level_chains_[depth_];
  }

  [[gnu::noinline]] CompileResult<void> compile_wrapped(WorkNode& inner) {
    DRAVO_COMPILE_TRY(desugar(inner, wrapped_));
    std::size_t taken = 0;
    return dispatch_node(inner, {}, taken);
  }

  // A Text or an Expr.
  void write_leaf(const TemplateElement& element) {
    if (const auto* text = std::get_if<syntax_tree::Text>(&element.variant)) {
      out_.text(text->token.content());
    } else {
      write_expr_call(out_, *element.expr());
    }
  }

  // Compiles the node `work`, followed by the elements `rest`, of which a
  // chain takes its followers: `taken` is their count.
  [[gnu::noinline]] CompileResult<void> dispatch_node(WorkNode& work,
                                                      std::span<const TemplateElement> rest,
                                                      std::size_t& taken) {
    const std::string_view name = work.name;
    if (!has_d_prefix(name)) return compile_html_element(work);
    if (same_text(name, "d-slot")) return compile_slot_node(work, "SlotNode");
    if (same_text(name, "d-fill")) return compile_slot_node(work, "FillNode");
    if (same_text(name, "d-for") || same_text(name, "d-if")) return compile_chain(work, rest, taken);
    if (same_text(name, "d-raw")) {
      write_raw_text(work);
      return {};
    }
    if (is_component_keyword_tag(name)) {
      DRAVO_COMPILE_TRY(rename_static_component(work));
      return compile_component_node(work, "range");
    }
    if (is_element_tag(name)) {
      DRAVO_COMPILE_ASSIGN(bool plain, lower_static_element(work));
      if (plain) return compile_html_element(work);
      return compile_component_node(work, "element");
    }
    return compile_component_node(work, "range");
  }

  [[gnu::noinline]] void write_raw_text(const WorkNode& work) {
    if (work.body == nullptr) return;
    for (const TemplateElement& element : work.body->elements) {
      if (const auto* text = std::get_if<syntax_tree::Text>(&element.variant)) {
        out_.text(text->token.content());
      }
    }
  }

  [[gnu::noinline]] CompileResult<void> compile_chain(WorkNode& head_work,
                                                      std::span<const TemplateElement> rest,
                                                      std::size_t& taken) {
    const std::string_view head = head_work.name;
    const bool is_for = same_text(head, "d-for");
    const ChainExtent extent = chain_extent(rest, is_for);
    std::vector<WorkNode>& chain = level_chain();
    chain.clear();
    chain.reserve(1 + extent.followers);
    chain.push_back(std::move(head_work));
    for (const TemplateElement& element : rest.first(extent.followers)) {
      if (const Node* node = element.node()) {
        set_work_node(chain.emplace_back(), *node);  // Reserved: no member moves.
        DRAVO_COMPILE_TRY(desugar(chain.back(), wrapped_));
      }
    }
    DRAVO_COMPILE_TRY(compile_control_flow_node(chain, is_for ? "ForNode" : "IfNode", head));
    for (const TemplateElement& blank : rest.subspan(extent.followers, extent.taken - extent.followers)) {
      out_.text(std::get<syntax_tree::Text>(blank.variant).token.content());
    }
    taken = extent.taken;
    return {};
  }

  // Name(source, ((span, attribute calls, body, introduced names,), ...), used names)
  [[gnu::noinline]] CompileResult<void> compile_control_flow_node(
      std::vector<WorkNode>& chain, std::string_view call_name, std::string_view head) {
    DRAVO_COMPILE_TRY(check_chain(chain, call_name, head));
    out_.open_call(call_name);
    write_source(out_);
    out_.open_tuple();
    for (WorkNode& member : chain) {
      out_.open_tuple();
      out_.span(member.start, member.end);
      out_.open_tuple();
      DRAVO_COMPILE_TRY(compile_attribute_calls(out_, member.attrs));
      out_.close_tuple();
      DRAVO_COMPILE_TRY(compile_body(member));
      write_unique_names(member.introduced);
      out_.close_tuple();
    }
    out_.close_tuple();
    write_chain_used_names(chain);
    out_.close_call();
    return {};
  }

  // The union of the members' used names: exact texts, first occurrence kept.
  [[gnu::noinline]] void write_chain_used_names(const std::vector<WorkNode>& chain) {
    exact_names_.clear();
    out_.open_tuple();
    for (const WorkNode& member : chain) {
      member.used.for_each([&](const Token& token) {
        if (exact_names_.insert(token.content())) out_.str(token.content());
      });
    }
    out_.close_tuple();
  }

  void write_unique_names(std::span<const Token> tokens) {
    names_.open(out_);
    names_.add(out_, tokens);
    names_.close(out_);
  }
  void write_unique_names(const UsedNames& used) {
    names_.open(out_);
    used.for_each([&](const Token& token) { names_.add(out_, token); });
    names_.close(out_);
  }

  // Name(source, span, attribute calls, body, used names, introduced names)
  [[gnu::noinline]] CompileResult<void> compile_slot_node(WorkNode& work,
                                                          std::string_view call_name) {
    out_.open_source_call(call_name, work.start, work.end);
    out_.open_tuple();
    DRAVO_COMPILE_TRY(compile_attribute_calls(out_, work.attrs));
    out_.close_tuple();
    DRAVO_COMPILE_TRY(compile_body(work));
    write_unique_names(work.used);
    write_unique_names(work.introduced);
    out_.close_call();
    return {};
  }

  // ComponentNode(source, span, attribute calls, body, used names, name,
  //               contains fills[, metadata])
  [[gnu::noinline]] CompileResult<void> compile_component_node(WorkNode& work,
                                                               std::string_view kind) {
    if (!has_d_prefix(work.name)) {
      return value_error("Component node must start with 'd-' prefix: " + std::string(work.name));
    }
    out_.open_source_call("ComponentNode", work.start, work.end);
    out_.open_tuple();
    DRAVO_COMPILE_TRY(compile_attribute_calls(out_, work.attrs, /*skip_meta=*/true));
    out_.close_tuple();
    DRAVO_COMPILE_TRY(compile_body(work));
    write_unique_names(work.used);
    out_.text_block(template_parser::ascii_lowered(work.name.substr(2)));
    out_.bool_value(work.contains_fills);
    if (has_meta_attributes(work.attrs)) {
      DRAVO_COMPILE_TRY(compile_component_metadata(out_, work.attrs, kind));
    }
    out_.close_call();
    return {};
  }

  [[gnu::noinline]] CompileResult<void> compile_html_element(WorkNode& work) {
    DRAVO_COMPILE_TRY(open_element(work));
    if (work.has_body) DRAVO_COMPILE_TRY(compile_body_into(work));
    close_element(work);
    return {};
  }

  // "<name", the element attributes, and ">" for an element with a body.
  CompileResult<void> open_element(const WorkNode& work) {
    return compile_start_tag(out_, names_, work.name, work.attrs, work.start_tag->token,
                             work.has_body);
  }

  // "</name>", as one run of text.
  void write_closing_tag(std::string_view name) {
    char* p = out_.begin_text_run(3 + max_python_escaped_size(name.size()));
    p = put_at(p, "</");
    p = put_text_at(p, name);
    *p++ = '>';
    out_.end_text_run(p);
  }

  // The end tag, repeating the start tag's name as written; "/>" for a void
  // element without a body (" />" after an unquoted value, which would
  // otherwise swallow the slash).
  [[gnu::noinline]] void close_element(const WorkNode& work) {
    if (work.has_body) {
      write_closing_tag(work.name);
    } else if (is_html_void_element(work.name)) {
      if (ends_with_unquoted_value(work.attrs)) {
        out_.plain_text(" />");
      } else {
        out_.plain_text("/>");
      }
    } else {
      out_.plain_text(">");
      write_closing_tag(work.name);
    }
  }

  PythonWriter out_;
  WrappedNodes wrapped_;
  std::vector<std::unique_ptr<WorkNode>> level_nodes_;
  std::deque<std::vector<WorkNode>> level_chains_;  // Grows without moving a level's chain.
  UniqueNamesWriter names_;
  FirstNames exact_names_;
  std::size_t depth_ = 0;
};

}  // namespace

CompileResult<void> compile_template_python(const Template& tree, std::string& out,
                                            std::size_t* nesting) {
  Compiler compiler(out);
  DRAVO_COMPILE_TRY(compiler.compile(tree));
  if (nesting != nullptr) {
    *nesting = compiler.writer().deepest_list() + PythonWriter::kNestingBelowList;
  }
  return {};
}

CompileResult<CompiledValues> compile_template_nodes(const Template& tree) {
  std::string rendered;
  std::vector<std::size_t> starts;
  Compiler compiler(rendered);
  compiler.writer().record_item_starts(&starts);
  DRAVO_COMPILE_TRY(compiler.compile(tree));
  compiler.writer().finish();
  // "[a, b,]": each item runs up to the ", " before the next, the last up to ",]".
  CompiledValues values;
  values.reserve(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] - 2 : rendered.size() - 2;
    values.push_back(code(rendered.substr(starts[i], end - starts[i])));
  }
  return values;
}

}  // namespace dravo::template_compiler
