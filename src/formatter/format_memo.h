// What one formatting call has already worked out about the texts it met.
//
// Verification formats its input twice and its output once more, and parses
// both again for their projections; each run parses and models the output
// of its first pass. The template parser and the model builder are pure
// functions of the text, so a result worked out once is handed out again
// instead of being computed anew: the answers are the same, only cheaper.
// A memo lives for one call and remembers a few texts, the oldest going
// first, and while it lives the Python expressions formatted on its thread
// (PythonFormatMemo).
#ifndef DRAVO_FORMATTER_FORMAT_MEMO_H_
#define DRAVO_FORMATTER_FORMAT_MEMO_H_

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/format_error.h"
#include "formatter/layout_cache.h"
#include "formatter/python_expression.h"
#include "formatter/source_model.h"
#include "formatter/source_model_builder.h"
#include "syntax_tree/template.h"
#include "template/parser_error.h"

namespace dravo::formatter {

class FormatMemo {
 public:
  using Tree = template_parser::ParseResult<syntax_tree::Template>;
  using Model = std::expected<SourceModel, FormatError>;

  FormatMemo();
  ~FormatMemo();
  FormatMemo(const FormatMemo&) = delete;
  FormatMemo& operator=(const FormatMemo&) = delete;

  // The innermost memo living on this thread, if any.
  static FormatMemo* current();

  // The template parser's result for `text` (Python, no caller rules).
  std::shared_ptr<const Tree> parse(std::string_view text);
  // The same for a template-valued attribute's fragment. A page repeats
  // its fragments, and the model and the projection of the input and of
  // the output each read them; they are kept apart from the whole texts.
  std::shared_ptr<const Tree> parse_fragment(std::string_view fragment);
  // Whether a model of `text` was built without failure from `tree`, the
  // tree that `parse(text)` handed out: its walk checked the tree's tokens.
  bool modelled(std::string_view text, const syntax_tree::Template& tree);
  // The model of `text`, parsed as `tree`, with columns measured as `mode`.
  std::shared_ptr<const Model> model(std::string_view text, const syntax_tree::Template& tree,
                                     ColumnMode mode);

  // The layout records kept beside the tree that `parse(text)` handed out,
  // when `tree` is that tree; null for any other tree. The models and the
  // projection of a text share them. Valid while the memo keeps the text.
  LayoutCache* layouts(std::string_view text, const syntax_tree::Template& tree);

  // What one format pass made of a text with its model in one column mode:
  // the next text, or none when the pass changed nothing, and the
  // replacement bytes its edits held. Verification runs the passes over
  // the input twice and over the output again; each pass is worked out
  // once. A pass that failed is not kept.
  struct PassOutcome {
    std::optional<std::string> next;
    size_t edit_bytes = 0;
  };
  // The outcome kept for `text` in `mode`, or null.
  std::shared_ptr<const PassOutcome> pass_outcome(std::string_view text, ColumnMode mode);
  void keep_pass_outcome(std::string_view text, ColumnMode mode,
                         std::shared_ptr<const PassOutcome> outcome);

 private:
  static constexpr size_t kTexts = 4;
  struct Entry {
    std::string text;
    std::shared_ptr<const Tree> tree;
    std::unique_ptr<LayoutCache> layouts;  // of `tree`'s bodies, made with it
    std::shared_ptr<const Model> models[2];  // by ColumnMode
    std::shared_ptr<const PassOutcome> passes[2];  // by ColumnMode
  };
  Entry& entry(std::string_view text);

  static constexpr size_t kFragments = 256;

  std::vector<Entry> entries_;
  RecentAnswers<std::shared_ptr<const Tree>> fragments_{kFragments};
  FormatMemo* outer_;
  // Python expressions formatted while this memo lives are remembered too.
  PythonFormatMemo python_;
};

// A fragment's parse, through the current memo when one lives.
std::shared_ptr<const FormatMemo::Tree> parse_fragment_for_formatting(std::string_view fragment);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_FORMAT_MEMO_H_
