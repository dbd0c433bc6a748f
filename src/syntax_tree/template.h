#ifndef DRAVO_SYNTAX_TREE_TEMPLATE_H_
#define DRAVO_SYNTAX_TREE_TEMPLATE_H_

// The recursive part of the syntax tree: a Template is a list of elements,
// an element may be a Node, and a Node with a body holds a Template.
//
// Trees can be as deep as the input nests, so copying, comparing and
// releasing a Template never recurse per level: Template's copy constructor,
// destructor and operator== walk the tree with an explicit work list. Every
// other record that holds a Template (Node, TemplateElement) inherits that
// through its defaulted members.

#include <memory>
#include <optional>
#include <variant>

#include "syntax_tree/box.h"
#include "syntax_tree/expr.h"
#include "syntax_tree/html_tag.h"
#include "syntax_tree/list.h"
#include "syntax_tree/token.h"
#include "syntax_tree/tree_text.h"
#include "syntax_tree/used_variables.h"

namespace dravo::syntax_tree {

struct TemplateElement;

// A `<d-slot>` whose name is known statically.
struct StaticNamedSlot {
  Token token;  // The slot name, from the `name` attribute's inner value.
  // absent: unknown (`d-bind` or `d-required`); true: `required`; false: none.
  std::optional<bool> required;

  bool operator==(const StaticNamedSlot&) const = default;
};

struct Template {
  // On the root of a parsed tree, the bytes its tokens view and the arena of
  // its records, kept alive with it (and shared by its copies); null
  // elsewhere. Not part of the value. First, so that it goes last.
  std::shared_ptr<const TreeText> text;
  List<TemplateElement> elements;
  List<Comment> comments;       // At any depth.
  UsedVariables used_variables;        // Context variables the template needs.
  List<StaticNamedSlot> slots;  // At any depth.

  Template();
  Template(List<TemplateElement> elements, List<Comment> comments, UsedVariables used_variables,
           List<StaticNamedSlot> slots);
  Template(const Template& other);  // Deep, iterative.
  Template(Template&& other) noexcept;
  Template& operator=(const Template& other);
  Template& operator=(Template&& other) noexcept;
  ~Template();  // Iterative.

  friend bool operator==(const Template& a, const Template& b);  // Deep, iterative.
};

// Lets go of the records of `root`, the root of a parsed tree that nothing
// changed since the parse, without visiting them, when they all sit in the
// arena of its text: they go at once with the arena, when the last holder
// of the text lets it go. Otherwise (a root that is not one, or whose tree
// holds a heap record) it does nothing, and the root is destroyed as usual.
// A tree that was changed may hold lists from the heap among its records:
// only an owner that never changes its tree may call this.
void leave_to_arena(Template& root);

// A tagged element: an HTML element, a component or a built-in tag.
struct Node {
  // An opening tag, its body and its closing tag.
  struct WithBody {
    HtmlStartTag start_tag;
    HtmlEndTag end_tag;
    Template body;
    UsedVariables used_variables;
    List<Token> introduced_variables;
    List<Comment> comments;
    bool contains_fills = false;

    bool operator==(const WithBody&) const = default;
  };

  // An element without a body.
  struct SelfClosing {
    HtmlStartTag start_tag;
    UsedVariables used_variables;
    List<Token> introduced_variables;
    List<Comment> comments;
    bool contains_fills = false;

    bool operator==(const SelfClosing&) const = default;
  };

  std::variant<WithBody, SelfClosing> variant;

  const HtmlStartTag& start_tag() const {
    return variant.index() == 0 ? std::get<0>(variant).start_tag : std::get<1>(variant).start_tag;
  }

  bool operator==(const Node&) const = default;
};

// Nodes and expressions sit on the heap, so that an element of a body's list
// takes no more room than a Text: most elements are short texts.
struct TemplateElement {
  std::variant<Box<Node>, Box<Expr>, Text> variant;  // In this order: the index is the kind.

  TemplateElement() = default;
  TemplateElement(Node node) : variant(std::in_place_index<0>, std::move(node)) {}  // NOLINT
  TemplateElement(Expr expr) : variant(std::in_place_index<1>, std::move(expr)) {}  // NOLINT
  TemplateElement(Text text) : variant(std::in_place_index<2>, std::move(text)) {}  // NOLINT

  // The payload of that kind, or null.
  Node* node() { return variant.index() == 0 ? std::get<0>(variant).get() : nullptr; }
  const Node* node() const { return variant.index() == 0 ? std::get<0>(variant).get() : nullptr; }
  Expr* expr() { return variant.index() == 1 ? std::get<1>(variant).get() : nullptr; }
  const Expr* expr() const { return variant.index() == 1 ? std::get<1>(variant).get() : nullptr; }
  Text* text() { return std::get_if<Text>(&variant); }
  const Text* text() const { return std::get_if<Text>(&variant); }

  bool operator==(const TemplateElement&) const = default;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_TEMPLATE_H_
