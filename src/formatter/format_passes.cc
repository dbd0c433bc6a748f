#include "formatter/format_passes.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "formatter/format_memo.h"
#include "formatter/source_model_builder.h"
#include "formatter/source_scan.h"
#include "formatter/span_checks.h"
#include "formatter/start_tag_layout.h"
#include "formatter/text_util.h"
#include "template/parser.h"

namespace dravo::formatter {
namespace {

using Result = std::expected<void, FormatError>;

// Keeps the replacement bytes of one pass within `bound`.
class EditBudget {
 public:
  // `allowed` of the run's `bound` are left for this pass.
  EditBudget(size_t allowed, size_t bound) : allowed_(allowed), bound_(bound) {}
  Result charge(const std::vector<SourceEdit>& edits) {
    for (; counted_ < edits.size(); ++counted_) bytes_ += edits[counted_].text.size();
    if (bytes_ > allowed_) return std::unexpected(work_bound_error(bound_));
    return {};
  }

 private:
  size_t allowed_;
  size_t bound_;
  size_t bytes_ = 0;
  size_t counted_ = 0;
};

std::expected<std::vector<SourceEdit>, FormatError> collect_edits(std::string_view text,
                                                                  const SourceModel& model,
                                                                  size_t allowed, size_t bound) {
  const std::string_view newline = document_newline(text);
  const std::vector<ProtectedRange>& protect = model.protected_ranges;
  std::vector<SourceEdit> edits;
  EditBudget budget(allowed, bound);
  for (const LayoutPosition& position : model.layout_positions) {
    std::string replacement(newline);
    replacement.append(position.indent, ' ');
    auto done = push_source_edit(text, protect, edits, position.start, position.end, replacement);
    if (!done) return std::unexpected(std::move(done).error());
    if (auto within = budget.charge(edits); !within) return std::unexpected(within.error());
  }
  for (const SourceEdit& replacement : model.replacements) {
    auto done = push_source_edit(text, protect, edits, replacement.start, replacement.end,
                                 replacement.text);
    if (!done) return std::unexpected(std::move(done).error());
    if (auto within = budget.charge(edits); !within) return std::unexpected(within.error());
  }
  for (const StartTagSite& site : model.sites) {
    // Without protected ranges the walk laid the tag out in this very text
    // already (the model is this text's).
    if (site.planned_edits && protect.empty()) {
      edits.insert(edits.end(), site.planned_edits->begin(), site.planned_edits->end());
    } else if (auto done = lay_out_start_tag(text, protect, newline, site, edits); !done) {
      return std::unexpected(std::move(done).error());
    }
    if (auto within = budget.charge(edits); !within) return std::unexpected(within.error());
  }
  sort_source_edits(edits);
  return edits;
}

// One pass over `current` with its model, or the outcome the memo kept for
// it. A kept outcome needed `edit_bytes` of the budget; with less left the
// pass runs again and fails as it would have.
std::expected<std::shared_ptr<const FormatMemo::PassOutcome>, FormatError> run_pass(
    std::string_view current, const SourceModel& model, ColumnMode columns, size_t allowed,
    size_t bound, FormatMemo& memo) {
  if (auto known = memo.pass_outcome(current, columns); known && known->edit_bytes <= allowed) {
    return known;
  }
  auto edits = collect_edits(current, model, allowed, bound);
  if (!edits) return std::unexpected(std::move(edits).error());
  auto outcome = std::make_shared<FormatMemo::PassOutcome>();
  for (const SourceEdit& edit : *edits) outcome->edit_bytes += edit.text.size();
  // No edit leaves the text as it is.
  if (!edits->empty()) {
    auto next = apply_source_edits(current, *edits, model.protected_ranges);
    if (!next) return std::unexpected(std::move(next).error());
    if (*next != current) outcome->next = std::move(*next);
  }
  memo.keep_pass_outcome(current, columns, outcome);
  return outcome;
}

}  // namespace

template_parser::ParseResult<syntax_tree::Template> parse_for_formatting(std::string_view text) {
  return template_parser::parse_template(text, template_parser::TemplateLanguage::kAbsent, nullptr);
}

FormatError syntax_error_from_parse_error(const template_parser::TemplateParseError& error) {
  return syntax_error_from_diagnostic(template_parser::parse_diagnostic_from_error(error));
}

std::expected<FormatPassesResult, FormatError> run_format_passes(std::string_view text,
                                                                ColumnMode columns) {
  FormatMemo memo;
  return run_format_passes(text, columns, memo);
}

std::expected<FormatPassesResult, FormatError> run_format_passes(std::string_view text,
                                                                ColumnMode columns,
                                                                FormatMemo& memo) {
  auto formatted = format_through_passes(text, columns, memo);
  if (!formatted) return std::unexpected(std::move(formatted).error());
  // The passes modelled the input first; the memo still holds that model.
  const auto tree = memo.parse(text);
  const auto model = memo.model(text, **tree, columns);
  if (!*model) return std::unexpected(model->error());
  return FormatPassesResult{std::move(*formatted), **model};
}

std::expected<std::string, FormatError> format_through_passes(std::string_view text,
                                                              ColumnMode columns,
                                                              FormatMemo& memo) {
  const auto tree = memo.parse(text);
  if (!*tree) return std::unexpected(syntax_error_from_parse_error(tree->error()));
  auto model = memo.model(text, **tree, columns);
  if (!*model) return std::unexpected(model->error());
  const size_t limit =
      (*model)->sites.size() + (*model)->layout_positions.size() + (*model)->replacements.size() + 2;
  // The text of this pass: the input, then the next text of the last
  // outcome, which `holder` keeps.
  std::string_view current = text;
  std::shared_ptr<const FormatMemo::PassOutcome> holder;
  // Every pass reads its whole text and writes its edits; the bound covers
  // them all together. The first pass may write what one model may hold;
  // the passes after it are bounded by what the first one wrote.
  size_t bound = edit_bound(text.size());
  size_t processed = 0;
  for (size_t pass = 0;; ++pass) {
    const size_t allowed = pass == 0 ? bound : bound - std::min(bound, processed + current.size());
    processed += current.size();
    if (pass > 0 && processed > bound) return std::unexpected(work_bound_error(bound));
    auto outcome = run_pass(current, **model, columns, allowed, bound, memo);
    if (!outcome) return std::unexpected(std::move(outcome).error());
    processed += (*outcome)->edit_bytes;
    if (pass == 0) bound = work_bound(text.size(), (*outcome)->edit_bytes);
    if (!(*outcome)->next) return std::string(current);
    const std::string& next = *(*outcome)->next;
    const auto next_tree = memo.parse(next);
    if (!*next_tree) {
      return std::unexpected(verification_failure(
          "an intermediate formatter pass did not reparse: " + (*next_tree).error().display_text()));
    }
    auto next_model = memo.model(next, **next_tree, columns);
    if (!*next_model) {
      return std::unexpected(verification_failure(
          "an intermediate formatter pass failed source validation: " + next_model->error().message));
    }
    if (pass + 1 == limit) {
      return std::unexpected(verification_failure("formatter did not converge after " +
                                                  std::to_string(limit) + " passes"));
    }
    holder = std::move(*outcome);
    current = *holder->next;
    model = std::move(next_model);
  }
}

}  // namespace dravo::formatter
