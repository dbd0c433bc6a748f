// A frame of the tree builder's stack of open tags: a start tag whose end tag
// has not been seen yet, and the body collected since.
#ifndef DRAVO_TEMPLATE_OPEN_TAG_H_
#define DRAVO_TEMPLATE_OPEN_TAG_H_

#include <cstddef>
#include <utility>
#include <variant>
#include <vector>

#include "syntax_tree/template.h"
#include "template/checks_placement.h"

namespace dravo::template_parser {

class OpenTag {
 public:
  OpenTag(syntax_tree::Node* node, syntax_tree::List<syntax_tree::StaticNamedSlot>&& attribute_slots)
      : node(node), slots(std::move(attribute_slots)) {}

  // The node the tag begins, made at its start tag in its place, the last
  // element of its parent (which receives no other element while the tag is
  // open, so the node stays where it is): its parts are moved once into it,
  // and its end tag and comments are filled in at the end tag.
  syntax_tree::Node* node;
  syntax_tree::List<syntax_tree::StaticNamedSlot> slots;  // from template-valued attributes
  FillSearch fill_search;  // how far the body has been searched for a d-fill
  std::size_t reads = 0;   // the reads of the body's elements so far, to size its list

  syntax_tree::Node::WithBody& parts() {
    return *std::get_if<syntax_tree::Node::WithBody>(&node->variant);
  }
  const syntax_tree::Node::WithBody& parts() const {
    return *std::get_if<syntax_tree::Node::WithBody>(&node->variant);
  }
  const syntax_tree::HtmlStartTag& start_tag() const { return parts().start_tag; }
  syntax_tree::Template& body() { return parts().body; }
};

// For fill_host_name.
inline const syntax_tree::HtmlStartTag& start_tag_of(const OpenTag& tag) { return tag.start_tag(); }

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_OPEN_TAG_H_
