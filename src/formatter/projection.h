// The structural projection of a template: everything the formatter must
// preserve and nothing it may change. The formatter proves that a run only
// changed layout by comparing the projections of its input and its output.
// No record holds byte offsets or refers to the source it was built from.
#ifndef DRAVO_FORMATTER_PROJECTION_H_
#define DRAVO_FORMATTER_PROJECTION_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "syntax_tree/html_tag.h"

namespace dravo::formatter {

// An owned value of a recursive type, copied and compared by value.
template <typename T>
class Box {
 public:
  Box() : value_(std::make_unique<T>()) {}
  Box(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit
  Box(const Box& other) : value_(std::make_unique<T>(*other.value_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    value_ = std::make_unique<T>(*other.value_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return value_.get(); }
  T* operator->() { return value_.get(); }
  friend bool operator==(const Box& a, const Box& b) { return *a.value_ == *b.value_; }

 private:
  std::unique_ptr<T> value_;
};

// Whitespace of a body gap: free layout, or bytes to keep exactly.
struct StructuralGap {
  bool operator==(const StructuralGap&) const = default;
};
struct ExactText {
  std::string text;
  bool operator==(const ExactText&) const = default;
};
using ProjectedText = std::variant<StructuralGap, ExactText>;

enum class CommentKind : uint8_t { Template = 0, Html = 1, Python = 2 };

struct CommentProjection {
  CommentKind kind = CommentKind::Python;
  std::string content;
  bool operator==(const CommentProjection&) const = default;
  // By kind, then by content bytewise.
  friend bool operator<(const CommentProjection& a, const CommentProjection& b) {
    return a.kind != b.kind ? a.kind < b.kind : a.content < b.content;
  }
};

struct DocumentProjection;

// Attribute values.
struct NoValue {
  bool operator==(const NoValue&) const = default;
};
struct ExactValue {
  std::string text;
  bool operator==(const ExactValue&) const = default;
};
struct FillDataValue {
  std::optional<std::string> whole;
  std::vector<std::pair<std::string, std::string>> fields;
  std::optional<std::string> rest;
  bool operator==(const FillDataValue&) const = default;
};
struct TemplateValue {
  std::string prefix;
  Box<DocumentProjection> document;
  std::string suffix;
  bool operator==(const TemplateValue&) const = default;
};
struct PythonValue {
  std::string syntax;                 // canonical comparable form
  std::vector<std::string> comments;  // comment descriptions
  bool operator==(const PythonValue&) const = default;
};
using AttrValueProjection = std::variant<NoValue, ExactValue, FillDataValue, TemplateValue, PythonValue>;

struct AttrProjection {
  std::string key;
  syntax_tree::HtmlAttrKind kind = syntax_tree::HtmlAttrKind::Static;
  std::optional<char32_t> quote_char;
  AttrValueProjection value;
  bool operator==(const AttrProjection&) const = default;
};

struct AttrItem {
  std::string key;
  bool operator==(const AttrItem&) const = default;
};
struct CommentItem {
  std::string source;
  bool operator==(const CommentItem&) const = default;
};
using StartTagItem = std::variant<AttrItem, CommentItem>;

struct StartTagProjection {
  std::string name;
  std::vector<AttrProjection> attrs;
  std::vector<StartTagItem> item_order;
  bool is_self_closing = false;
  bool operator==(const StartTagProjection&) const = default;
};

struct EndTagProjection {
  std::string name;
  std::string source;
  std::vector<std::string> comments;
  bool operator==(const EndTagProjection&) const = default;
};

struct BodyProjection;

struct NodeProjection {
  StartTagProjection start_tag;
  std::optional<EndTagProjection> end_tag;
  std::optional<Box<BodyProjection>> body;
  bool operator==(const NodeProjection&) const = default;
};

struct NodeItem {
  NodeProjection node;
  bool operator==(const NodeItem&) const = default;
};
struct ExprItem {
  std::string dump;  // one-line dump of the expression's Python value
  bool operator==(const ExprItem&) const = default;
};
struct TextItem {
  std::string text;
  bool operator==(const TextItem&) const = default;
};
struct TemplateCommentItem {
  std::string text;
  bool operator==(const TemplateCommentItem&) const = default;
};
using BodyItemProjection = std::variant<NodeItem, ExprItem, TextItem, TemplateCommentItem>;

struct BodyProjection {
  std::vector<BodyItemProjection> items;
  std::vector<ProjectedText> gaps;  // always items.size() + 1
  bool operator==(const BodyProjection&) const = default;
};

struct DocumentProjection {
  BodyProjection body;
  std::vector<CommentProjection> comments;  // sorted, without positions
  bool operator==(const DocumentProjection&) const = default;
};

// The failure of every projection operation; `message` is its display text.
struct ProjectionError {
  enum class Kind : uint8_t {
    Parse, InvalidSpan, SpanMismatch, BodyOrder, UnclaimedGap, Changed, PythonProjection,
  };
  Kind kind;
  std::string message;

  static ProjectionError parse(std::string_view parse_error_display);
  static ProjectionError invalid_span(std::string_view label, size_t start, size_t end,
                                      size_t source_length);
  static ProjectionError span_mismatch(std::string_view label, size_t start, size_t end);
  static ProjectionError body_order(size_t position);
  static ProjectionError unclaimed_gap(size_t start, size_t end);
  static ProjectionError changed(std::string_view before, std::string_view after);
  static ProjectionError python_projection(std::string_view label, std::string_view error);
};

// The multi-line dump (four spaces per nesting level).
std::string dump_document_projection(const DocumentProjection& projection);

// The one-line dump of an attribute value.
std::string dump_attr_value_one_line(const AttrValueProjection& value);

// A text in double quotes with the dump's escapes; `quote_text_for_dump`
// of an optional text is "None" or "Some(...)".
std::string dump_quoted(std::string_view text);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_PROJECTION_H_
