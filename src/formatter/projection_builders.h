// Builders of the structural projection from a parsed template.
//
// Every byte range the projection relies on is checked against the source
// text first, so a tree whose positions do not match its text fails instead
// of giving a wrong projection. The gaps between the items of a body are
// either free layout (Structural) or kept byte for byte (Exact), decided by
// the layout class of the enclosing element and the layout edges of the
// neighbouring items; those two come from the layout analysis, and the
// projection of template-valued attributes from the document projection,
// both passed in as services.
#ifndef DRAVO_FORMATTER_PROJECTION_BUILDERS_H_
#define DRAVO_FORMATTER_PROJECTION_BUILDERS_H_

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "formatter/layout.h"
#include "formatter/layout_cache.h"
#include "formatter/projection.h"
#include "formatter/text_util.h"
#include "syntax_tree/template.h"

namespace dravo::formatter {

// How an item's edge meets the whitespace beside it.
enum class ProjectionEdge : uint8_t { Block, Inline, Control, None };

struct ProjectionEdges {
  ProjectionEdge leading = ProjectionEdge::Inline;
  ProjectionEdge trailing = ProjectionEdge::Inline;
};

// The layout class of an enclosing element.
enum class ProjectionClass : uint8_t { Block, Inline, Verbatim };

struct ProjectionServices {
  // One entry per element of a body; the name is the enclosing element's,
  // absent at the top level of a document.
  std::function<std::vector<ProjectionEdges>(const syntax_tree::List<syntax_tree::TemplateElement>&,
                                             std::optional<std::string_view>)>
      analyze_layout;
  std::function<ProjectionClass(std::string_view)> tag_layout_class;
  // The projection of a template text of its own (template-valued attributes).
  std::function<std::expected<DocumentProjection, ProjectionError>(std::string_view)>
      build_document_projection;
  // When set, the records kept beside the projected tree, which give the
  // same edges as `analyze_layout` does for the tree's own bodies: a lockstep
  // comparison reads them there instead of asking for a copy per body.
  LayoutCache* layouts = nullptr;
  // Set when the formatter's model of this very tree and text was built,
  // which checked the span of every text, expression, tag and attribute
  // token of every body against the text: those checks are not repeated.
  // Comments are checked either way.
  bool tokens_checked = false;
};

// The projection edges of one layout record.
ProjectionEdges projection_edges_of(const LayoutRecord& record);

// Checks that [start, end) is a valid span of `source` and, when `expected`
// is given, that the source holds exactly that text there. Every gap and
// token of a page is checked, so the check is answered inline.
inline std::expected<void, ProjectionError> check_projection_span(
    std::string_view source, std::string_view label, size_t start, size_t end,
    std::optional<std::string_view> expected) {
  if (!is_valid_span(source, start, end)) {
    return std::unexpected(ProjectionError::invalid_span(label, start, end, source.size()));
  }
  if (expected && source.substr(start, end - start) != *expected) {
    return std::unexpected(ProjectionError::span_mismatch(label, start, end));
  }
  return {};
}

struct FragmentParts {
  std::string_view prefix;  // leading whitespace and "<>", or empty
  std::string_view inner;
  std::string_view suffix;  // "</>" and trailing whitespace, or empty
};

// Splits a template-valued attribute's text around its "<>" ... "</>" wrapper.
FragmentParts split_fragment_wrapper(std::string_view text);

std::expected<AttrProjection, ProjectionError> project_attribute(const ProjectionServices& services,
                                                                 std::string_view source,
                                                                 std::string_view tag_name,
                                                                 const syntax_tree::HtmlAttr& attr);

std::expected<StartTagProjection, ProjectionError> project_start_tag(const ProjectionServices& services,
                                                                     std::string_view source,
                                                                     const syntax_tree::HtmlStartTag& tag);

// Projects the body [start, end) of `source` holding `elements`.
// `document_comments` is the parsed template's complete comment list.
std::expected<BodyProjection, ProjectionError> project_body(
    const ProjectionServices& services, std::string_view source,
    const syntax_tree::List<syntax_tree::TemplateElement>& elements, size_t start, size_t end,
    std::optional<ProjectionClass> enclosing_class, std::optional<std::string_view> enclosing_name,
    const syntax_tree::List<syntax_tree::Comment>& document_comments);

// Whether the bodies of two whole documents project alike, each without a
// failure: what projecting both with project_body and comparing them tells,
// worked out item by item without building either projection. False when
// they differ or when either fails.
bool document_bodies_project_equal(const ProjectionServices& services_a, std::string_view source_a,
                                   const syntax_tree::List<syntax_tree::TemplateElement>& elements_a,
                                   const syntax_tree::List<syntax_tree::Comment>& comments_a,
                                   const ProjectionServices& services_b, std::string_view source_b,
                                   const syntax_tree::List<syntax_tree::TemplateElement>& elements_b,
                                   const syntax_tree::List<syntax_tree::Comment>& comments_b);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_PROJECTION_BUILDERS_H_
