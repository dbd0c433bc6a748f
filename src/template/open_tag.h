// A frame of the tree builder's stack of open tags: a start tag whose end tag
// has not been seen yet, and the body collected since.
#ifndef DRAVO_TEMPLATE_OPEN_TAG_H_
#define DRAVO_TEMPLATE_OPEN_TAG_H_

#include <vector>

#include "syntax_tree/template.h"
#include "template/checks_placement.h"

namespace dravo::template_parser {

struct OpenTag {
  syntax_tree::HtmlStartTag start_tag;
  syntax_tree::Template body;
  std::vector<syntax_tree::Token> introduced_variables;
  std::vector<syntax_tree::StaticNamedSlot> slots;  // from template-valued attributes
  FillSearch fill_search;  // how far `body` has been searched for a d-fill
};

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_OPEN_TAG_H_
