// A layout document for the Python formatter, and its printer.
//
// A document is a tree of texts, line-break opportunities, groups and
// indentation. The printer lays each group out flat when it fits in the
// remaining width and broken (every line of the group a new line) otherwise,
// outermost groups first. Comments are part of the document: a trailing
// comment stays on the line of the token before it, an own-line comment gets
// a line of its own, and both force their enclosing groups to break.
#ifndef DRAVO_FORMATTER_PYTHON_DOC_H_
#define DRAVO_FORMATTER_PYTHON_DOC_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dravo::formatter {

enum class DocKind : uint8_t {
  kText,            // text (may hold line breaks only inside string literals)
  kConcat,          // children in order
  kGroup,           // children flat or broken as one
  kIndent,          // children one indentation level deeper
  kLine,            // a space when flat, a line break when broken
  kSoftLine,        // nothing when flat, a line break when broken
  kTrailingComma,   // "," when broken, nothing when flat (added by the formatter)
  kTrailingComment, // a comment that must end the current line
  kOwnLineComment,  // a comment on a line of its own
  kBreakParent,     // forces the enclosing groups to break
};

using DocId = uint32_t;

class DocArena {
 public:
  DocId text(std::string_view text);
  DocId concat(std::vector<DocId> children);
  DocId group(std::vector<DocId> children);
  DocId indent(std::vector<DocId> children);
  DocId line() { return leaf(DocKind::kLine); }
  DocId soft_line() { return leaf(DocKind::kSoftLine); }
  DocId trailing_comma() { return leaf(DocKind::kTrailingComma); }
  DocId break_parent() { return leaf(DocKind::kBreakParent); }
  DocId trailing_comment(std::string_view text);
  DocId own_line_comment(std::string_view text);

  // Prints `root` within `width` characters per line, `indent_width` spaces
  // per level, with "\n" line breaks.
  std::string print(DocId root, size_t width, size_t indent_width);

 private:
  struct Node {
    DocKind kind;
    bool must_break = false;  // a group that contains a forced break
    uint32_t width = 0;       // characters of a text up to its first line break
    std::string text;
    std::vector<DocId> children;
  };
  DocId leaf(DocKind kind);
  DocId add(Node node);
  void propagate_breaks(DocId root);

  friend class DocPrinter;
  std::vector<Node> nodes_;
};

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_PYTHON_DOC_H_
