/*
 * Verifies formatter output by building position-free projections of a template (its body
 * structure plus a sorted list of comment kinds and contents) and comparing them, and by chaining
 * the checks of format_and_verify. Parses, models and layout records come through a FormatMemo.
 * Projection services are either one shared static set or a copy bound to a tree's cached layout
 * records and its tokens_checked flag. Failed checks become errors built by verification_failure
 * or contract_failure.
 */
#include "formatter/verification.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "formatter/format_passes.h"
#include "formatter/layout.h"
#include "formatter/projection_builders.h"
#include "formatter/format_memo.h"
#include "formatter/source_model.h"
#include "formatter/source_model_builder.h"
#include "formatter/text_util.h"

namespace dravo::formatter {
namespace {

// The kind is part of the comparison key, so a comment whose opening delimiter changed no longer
// matches.
CommentKind projection_kind(std::string_view token) {
  if (token.starts_with("{#")) return CommentKind::Template;
  if (token.starts_with("<!--")) return CommentKind::Html;
  return CommentKind::Python;
}

std::expected<void, ProjectionError> check_token(std::string_view text,
                                                 const syntax_tree::Token& token,
                                                 std::string_view label) {
  return check_projection_span(text, label, token.start_index(), token.end_index(), token.content());
}

// Each token and value span is checked against the text first and the first bad one ends the
// projection; sorting makes the result independent of comment order.
std::expected<std::vector<CommentProjection>, ProjectionError> project_comments(
    std::string_view text, const syntax_tree::List<syntax_tree::Comment>& comments) {
  std::vector<CommentProjection> projected;
  std::set<std::tuple<size_t, size_t, CommentKind, std::string_view>> seen;
  for (const syntax_tree::Comment& comment : comments) {
    if (auto ok = check_token(text, comment.token, "comment"); !ok) {
      return std::unexpected(ok.error());
    }
    if (auto ok = check_token(text, comment.value, "comment value"); !ok) {
      return std::unexpected(ok.error());
    }
    const std::string_view token = comment.token.content();
    const CommentKind kind = projection_kind(token);
    // A comment listed more than once with the same span, kind and text is projected once.
    if (!seen.insert({comment.token.start_index(), comment.token.end_index(), kind, token}).second) {
      continue;
    }
    std::string_view content = token;
    // Python comments compare without their '#' and surrounding White_Space, so "#  x " and "# x"
    // project alike.
    if (kind == CommentKind::Python) {
      if (content.starts_with('#')) content.remove_prefix(1);
      content = trim_white_space(content);
    }
    projected.push_back({kind, std::string(content)});
  }
  std::sort(projected.begin(), projected.end());
  return projected;
}

std::expected<DocumentProjection, ProjectionError> project_document(
    std::string_view text, const FormatMemo::Tree& tree, LayoutCache* layouts = nullptr,
    bool tokens_checked = false);

std::vector<ProjectionEdges> projection_edges(const std::vector<LayoutRecord>& records) {
  std::vector<ProjectionEdges> edges;
  edges.reserve(records.size());
  for (const LayoutRecord& record : records) edges.push_back(projection_edges_of(record));
  return edges;
}

// The layout analysis and the document projection itself, as the body
// projection asks for them.
const ProjectionServices& projection_services() {
  // Built once; the hooks are layout analysis as projection edges, a tag name's projection class,
  // and projection of a nested fragment, which parses it afresh without any memo.
  static const ProjectionServices services{
      [](const syntax_tree::List<syntax_tree::TemplateElement>& elements,
         std::optional<std::string_view> parent) {
        return projection_edges(analyze_layout(elements, parent));
      },
      [](std::string_view name) {
        switch (tag_layout_class(name)) {
          case TagLayoutClass::Verbatim: return ProjectionClass::Verbatim;
          case TagLayoutClass::Inline: return ProjectionClass::Inline;
          // Every class other than Verbatim and Inline projects as Block.
          default: return ProjectionClass::Block;
        }
      },
      [](std::string_view text) { return project_document(text, *parse_fragment_for_formatting(text)); },
  };
  return services;
}

FormatError contract_failure(const ProjectionError& error) {
  return verification_failure("formatted template changed the structural layout contract: " +
                              error.message);
}

}  // namespace

std::expected<DocumentProjection, ProjectionError> build_document_projection(std::string_view text) {
  FormatMemo memo;
  return build_document_projection(text, memo);
}

std::expected<DocumentProjection, ProjectionError> build_document_projection(std::string_view text,
                                                                             FormatMemo& memo) {
  const auto tree = memo.parse(text);
  // A failed parse still goes through project_document, which turns it into a parse error.
  if (!*tree) return project_document(text, *tree);
  // A parsed tree is projected with the memo's layout records, and its modelled flag becomes
  // tokens_checked.
  return project_document(text, *tree, memo.layouts(text, **tree), memo.modelled(text, **tree));
}

namespace {

// The services projecting a tree whose bodies take the records kept beside
// it; a template attribute's fragment is a tree of its own and goes through
// the shared services.
std::optional<ProjectionServices> tree_services(LayoutCache* layouts, bool tokens_checked) {
  // Stays empty when there is nothing tree-specific, and callers then use the shared services;
  // otherwise it is a copy, so the static set is never changed.
  std::optional<ProjectionServices> own;
  if (layouts || tokens_checked) {
    own = projection_services();
    own->tokens_checked = tokens_checked;
  }
  if (layouts) {
    own->layouts = layouts;
    // Layout edges come from the records kept for this tree's bodies instead of a fresh analysis.
    own->analyze_layout = [layouts](const syntax_tree::List<syntax_tree::TemplateElement>& elements,
                                    std::optional<std::string_view> parent) {
      return projection_edges(layouts->records(elements, parent));
    };
  }
  return own;
}

std::expected<DocumentProjection, ProjectionError> project_document(
    std::string_view text, const FormatMemo::Tree& tree, LayoutCache* layouts,
    bool tokens_checked) {
  if (!tree) return std::unexpected(ProjectionError::parse(tree.error().display_text()));
  DocumentProjection projection;
  const std::optional<ProjectionServices> own = tree_services(layouts, tokens_checked);
  // The whole text is the document body: range [0, text size) with the tree's full comment list.
  auto body = project_body(own ? *own : projection_services(), text, tree->elements, 0, text.size(),
                           std::nullopt, std::nullopt, tree->comments);
  if (!body) return std::unexpected(std::move(body).error());
  projection.body = std::move(*body);
  auto comments = project_comments(text, tree->comments);
  if (!comments) return std::unexpected(std::move(comments).error());
  projection.comments = std::move(*comments);
  return projection;
}

}  // namespace

bool projections_agree(std::string_view a, std::string_view b, FormatMemo& memo) {
  const auto tree_a = memo.parse(a);
  const auto tree_b = memo.parse(b);
  // Either text failing to parse means they do not agree.
  if (!*tree_a || !*tree_b) return false;
  const std::optional<ProjectionServices> own_a =
      tree_services(memo.layouts(a, **tree_a), memo.modelled(a, **tree_a));
  const std::optional<ProjectionServices> own_b =
      tree_services(memo.layouts(b, **tree_b), memo.modelled(b, **tree_b));
  // Bodies are compared first; comments are projected only when the bodies agree.
  if (!document_bodies_project_equal(own_a ? *own_a : projection_services(), a, (*tree_a)->elements,
                                     (*tree_a)->comments, own_b ? *own_b : projection_services(), b,
                                     (*tree_b)->elements, (*tree_b)->comments)) {
    return false;
  }
  auto comments_a = project_comments(a, (*tree_a)->comments);
  auto comments_b = project_comments(b, (*tree_b)->comments);
  // A comment projection failure on either side counts as disagreement, even when both fail alike.
  return comments_a && comments_b && *comments_a == *comments_b;
}

bool document_projections_equal(const DocumentProjection& a, const DocumentProjection& b) {
  // A projection holds no positions, so these three comparisons decide equality.
  return a.body.items == b.body.items && a.body.gaps == b.body.gaps && a.comments == b.comments;
}

std::expected<std::string, FormatError> format_and_verify(std::string_view text) {
  // Every step below parses or models the input or the output again.
  FormatMemo memo;
  // 1. Format.
  auto first = format_through_passes(text, ColumnMode::Output, memo);
  // A formatting error in step 1 is returned as it is, not as a verification failure.
  if (!first) return std::unexpected(std::move(first).error());
  const std::string& output = *first;
  // The passes modelled the input first; the memo hands that model out.
  const auto input_tree = memo.parse(text);
  const auto input_entry = memo.model(text, **input_tree, ColumnMode::Output);
  if (!*input_entry) return std::unexpected(input_entry->error());
  const SourceModel& input_model = **input_entry;
  // 2. Reproduction.
  {
    // The passes run again on the same input through the same memo; any byte difference from the
    // first output is a failure.
    auto second = format_through_passes(text, ColumnMode::Output, memo);
    if (!second) {
      return std::unexpected(verification_failure(
          "formatter could not reproduce its edit plan during verification: " +
          second.error().message));
    }
    if (*second != output) {
      return std::unexpected(verification_failure(
          "formatted template does not match the deterministic structural edit plan"));
    }
  }
  // 3. Structural contract. Projections that agree item by item need not
  // be built; anything else is worked out in full for its message.
  if (output == text || !projections_agree(text, output, memo)) {
    auto before = build_document_projection(text, memo);
    if (!before) return std::unexpected(contract_failure(before.error()));
    // An input that was already formatted projects as itself.
    if (output != text) {
      auto after = build_document_projection(output, memo);
      if (!after) return std::unexpected(contract_failure(after.error()));
      // Reached only after a disagreement, to build the dumps for the message; if the full
      // projections turn out equal, verification goes on.
      if (!document_projections_equal(*before, *after)) {
        return std::unexpected(contract_failure(ProjectionError::changed(
            dump_document_projection(*before), dump_document_projection(*after))));
      }
    }
  }
  // 4. Re-parse.
  const auto tree = memo.parse(output);
  if (!*tree) {
    // A parse error of the output becomes a verification failure carrying the parser's display
    // text.
    return std::unexpected(verification_failure("formatted template did not reparse: " +
                                                (*tree).error().display_text()));
  }
  // 5. The output's model. Its comments, protected ranges and verbatim
  // bodies do not depend on how columns are measured.
  const auto output_model = memo.model(output, **tree, ColumnMode::Output);
  if (!*output_model) return std::unexpected(output_model->error());
  // 6. Comments.
  const auto inventory_in = collect_comment_inventory(input_model);
  const auto inventory_out = collect_comment_inventory(**output_model);
  // Sizes are compared first, so the element-wise comparison can walk inventory_in's length on
  // both sides.
  if (inventory_in.size() != inventory_out.size() ||
      !comment_inventories_equal(inventory_in, inventory_out, inventory_in.size())) {
    return std::unexpected(
        verification_failure("formatted template changed the canonical markup comment inventory"));
  }
  // 7. Protected bytes.
  auto protected_in = collect_protected_bytes(input_model.protected_ranges, text);
  if (!protected_in) return std::unexpected(std::move(protected_in).error());
  auto protected_out = collect_protected_bytes((*output_model)->protected_ranges, output);
  if (!protected_out) return std::unexpected(std::move(protected_out).error());
  if (protected_in->size() != protected_out->size() ||
      !string_lists_equal(*protected_in, *protected_out, protected_in->size())) {
    return std::unexpected(
        verification_failure("formatted template changed protected suppression bytes"));
  }
  // 8. Verbatim bodies.
  const auto& verbatim_in = input_model.verbatim_bodies;
  const auto& verbatim_out = (*output_model)->verbatim_bodies;
  if (verbatim_in.size() != verbatim_out.size() ||
      !string_lists_equal(verbatim_in, verbatim_out, verbatim_in.size())) {
    return std::unexpected(verification_failure("formatted template changed a verbatim body"));
  }
  // 9. Idempotence.
  auto third = format_through_passes(output, ColumnMode::Output, memo);
  // An error on this pass is wrapped by second_pass_failure; any change to the output fails the
  // check.
  if (!third) return std::unexpected(second_pass_failure(std::move(third).error()));
  if (*third != output) {
    return std::unexpected(verification_failure("formatted template was not byte-idempotent"));
  }
  // `output` refers into `first`, so the move comes last, after every check has used it.
  return std::move(*first);
}

}  // namespace dravo::formatter
