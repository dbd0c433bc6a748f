/*
 * Builds the model of one template in a fixed order. First, each comment token is checked against
 * the exact source and entered in the inventory. Then one body walk over the whole text fills the
 * model and claims template comments. Any template comment still unclaimed fails the build, and
 * the lists are then ordered by start and the protected ranges merged. A template entry's
 * association starts at 0, and the check after the walk counts what is still 0, so the inventory
 * must be taken before the walk.
 */
#include "formatter/source_model_builder.h"

#include <algorithm>
#include <string>

#include "formatter/body_layout.h"
#include "formatter/source_scan.h"
#include "formatter/stable_order.h"
#include "formatter/text_util.h"

namespace dravo::formatter {
namespace {

// Orders by the extracted key alone; items with equal keys are left to stable_order.
template <typename T, typename Key>
void stable_sort_by(std::vector<T>& list, Key key) {
  stable_order(list.begin(), list.end(),
                   [&](const T& a, const T& b) { return key(a) < key(b); });
}

std::expected<void, FormatError> take_inventory(std::string_view text,
                                                const syntax_tree::Template& tree,
                                                SourceModel& model) {
  for (const syntax_tree::Comment& comment : tree.comments) {
    const syntax_tree::Token& token = comment.token;
    const size_t start = token.start_index(), end = token.end_index();
    // The token must reproduce its own bytes at its offsets in the text; otherwise the tree and
    // the text disagree, and the error carries the token's span.
    if (!is_valid_span(text, start, end) || end - start != token.content().size() ||
        text.substr(start, end - start) != token.content()) {
      return std::unexpected(FormatError::make(
          FormatErrorKind::Invariant, "comment span does not match its source content",
          ByteRange{static_cast<uint32_t>(start), static_cast<uint32_t>(end)}));
    }
    const CommentClass cls = comment_class(token.content());
    CommentEntry entry;
    entry.content = token.content();
    entry.cls = cls;
    // The class value is the starting association: 0 for a template comment, which the walk must
    // claim, and 1 or 2 for markup and other comments, which need no claim.
    entry.association = static_cast<uint8_t>(cls);
    // The key is the span and the class; a second comment with the same key leaves the first entry
    // in place.
    model.comments.try_emplace({static_cast<uint32_t>(start), static_cast<uint32_t>(end), cls},
                               std::move(entry));
  }
  return {};
}

}  // namespace

std::vector<ProtectedRange> merge_protected_ranges(std::vector<ProtectedRange> ranges) {
  // Sorted by start, then end, so that each range meets only the last merged range.
  stable_order(ranges.begin(), ranges.end(), [](const ProtectedRange& a, const ProtectedRange& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  std::vector<ProtectedRange> merged;
  for (const ProtectedRange& range : ranges) {
    // The >= merges touching ranges too: [2, 5) then [5, 9) become [2, 9).
    if (!merged.empty() && merged.back().end >= range.start) {
      ProtectedRange& last = merged.back();
      // The range that reaches further decides whether the merged end is open.
      if (range.end > last.end) {
        last.end = range.end;
        last.open_end = range.open_end;
      } else if (range.end == last.end) {
        // With the same end the result is open only when both are: [2, 9, open] and [4, 9, closed]
        // give [2, 9, closed]. A range lying wholly inside leaves the flag as it was.
        last.open_end = last.open_end && range.open_end;
      }
      continue;
    }
    merged.push_back(range);
  }
  return merged;
}

std::expected<SourceModel, FormatError> build_source_model(std::string_view text,
                                                           const syntax_tree::Template& tree,
                                                           ColumnMode columns,
                                                           LayoutCache* layouts) {
  SourceModel model;
  if (auto done = take_inventory(text, tree, model); !done) {
    return std::unexpected(std::move(done).error());
  }
  // The root context keeps pointers to this list and to `index`, so both must outlive the walk
  // below.
  const std::vector<const syntax_tree::Comment*> comments = sorted_comments(tree.comments);
  const TextIndex index(text);
  BodyContext root;
  root.outer = text;
  root.outer_index = &index;
  OutputColumns output(index, model.protected_ranges);
  // Only in Output mode does the walk measure columns as the pass's own edits will leave them.
  if (columns == ColumnMode::Output) root.output = &output;
  root.newline = document_newline(text);
  root.nested = text;
  root.comments = &comments;
  root.layouts = layouts;
  // The walk covers the whole text, from 0 to its size, with no parent.
  auto walked = build_source_items(root, tree.elements, 0, static_cast<uint32_t>(text.size()),
                                   ParentInfo{}, true, model);
  if (!walked) return std::unexpected(std::move(walked).error());

  // Counts the template comments that no scope claimed; for example, two comments left inside one
  // text element give "could not associate 2 template comment(s)".
  const size_t unclaimed = std::count_if(model.comments.begin(), model.comments.end(),
                                         [](const auto& item) { return item.second.association == 0; });
  if (unclaimed != 0) {
    return std::unexpected(verification_failure("formatter could not associate " +
                                                std::to_string(unclaimed) + " template comment(s)"));
  }
  // The walk adds sites, positions and replacements in its own order, so each list is put in order
  // by start here.
  stable_sort_by(model.sites, [](const StartTagSite& s) { return s.tag_start; });
  stable_sort_by(model.layout_positions, [](const LayoutPosition& p) { return p.start; });
  stable_sort_by(model.replacements, [](const SourceEdit& e) { return e.start; });
  // Merging comes last, once the walk has added every protected range.
  model.protected_ranges = merge_protected_ranges(std::move(model.protected_ranges));
  return model;
}

}  // namespace dravo::formatter
