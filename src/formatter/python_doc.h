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
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <span>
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

// The children of one node while the formatter gathers them: most nodes
// have a few, which stay inline; more move to the heap.
class DocIds {
 public:
  DocIds() = default;
  DocIds(std::initializer_list<DocId> ids) { insert(end(), ids.begin(), ids.end()); }
  DocIds(const DocIds& other) { insert(end(), other.begin(), other.end()); }
  DocIds(DocIds&& other) noexcept { take(other); }
  DocIds& operator=(const DocIds& other) {
    if (this != &other) {
      size_ = 0;
      insert(end(), other.begin(), other.end());
    }
    return *this;
  }
  DocIds& operator=(DocIds&& other) noexcept {
    if (this != &other) take(other);
    return *this;
  }

  DocId* data() { return heap_ ? heap_.get() : inline_; }
  const DocId* data() const { return heap_ ? heap_.get() : inline_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  DocId* begin() { return data(); }
  DocId* end() { return data() + size_; }
  const DocId* begin() const { return data(); }
  const DocId* end() const { return data() + size_; }
  DocId operator[](size_t i) const { return data()[i]; }

  void push_back(DocId id) {
    if (size_ == capacity_) grow(size_ + 1);
    data()[size_++] = id;
  }
  // Appends [first, last), which must not lie in this list; `at` is end().
  void insert(const DocId* at, const DocId* first, const DocId* last) {
    (void)at;
    const size_t n = static_cast<size_t>(last - first);
    if (size_ + n > capacity_) grow(size_ + n);
    std::copy(first, last, data() + size_);
    size_ += n;
  }

 private:
  static constexpr size_t kInline = 8;
  void grow(size_t needed) {
    const size_t capacity = std::max(needed, capacity_ * 2);
    auto bigger = std::make_unique<DocId[]>(capacity);
    std::copy(begin(), end(), bigger.get());
    heap_ = std::move(bigger);
    capacity_ = capacity;
  }
  void take(DocIds& other) {
    size_ = other.size_;
    if (other.heap_) {
      heap_ = std::move(other.heap_);
      capacity_ = other.capacity_;
    } else {
      heap_.reset();
      capacity_ = kInline;
      std::copy(other.inline_, other.inline_ + other.size_, inline_);
    }
    other.size_ = 0;
    other.capacity_ = kInline;
  }

  DocId inline_[kInline];
  std::unique_ptr<DocId[]> heap_;
  size_t size_ = 0;
  size_t capacity_ = kInline;
};

// Every node's text and children live in two shared pools, so building a
// document allocates only when a pool grows.
class DocArena {
 public:
  DocId text(std::string_view text);
  DocId concat(std::span<const DocId> children) { return branch(DocKind::kConcat, children); }
  DocId group(std::span<const DocId> children) { return branch(DocKind::kGroup, children); }
  DocId indent(std::span<const DocId> children) { return branch(DocKind::kIndent, children); }
  DocId concat(std::initializer_list<DocId> children) { return concat(std::span(children)); }
  DocId group(std::initializer_list<DocId> children) { return group(std::span(children)); }
  DocId indent(std::initializer_list<DocId> children) { return indent(std::span(children)); }
  DocId line() { return leaf(DocKind::kLine); }
  DocId soft_line() { return leaf(DocKind::kSoftLine); }
  DocId trailing_comma() { return leaf(DocKind::kTrailingComma); }
  DocId break_parent() { return leaf(DocKind::kBreakParent); }
  DocId trailing_comment(std::string_view text);
  DocId own_line_comment(std::string_view text);
  // Room for the document of `tokens` tokens over `text_bytes` bytes of
  // source, so that the pools rarely grow while it is built.
  void reserve(size_t tokens, size_t text_bytes);
  // Forgets every node; the pools keep their room for the next document
  // unless it has grown past a bound.
  void clear();

  // Prints `root` within `width` characters per line, `indent_width` spaces
  // per level, with "\n" line breaks.
  std::string print(DocId root, size_t width, size_t indent_width);

 private:
  struct Node {
    DocKind kind;
    bool must_break = false;  // a group that contains a forced break
    bool breaks = false;      // this node or one below it forces a break
    uint32_t width = 0;       // characters of a text up to its first line break
    uint32_t child_count = 0;
    size_t text_start = 0;    // into texts_
    size_t text_size = 0;
    size_t first_child = 0;   // into children_
  };
  DocId leaf(DocKind kind);
  DocId branch(DocKind kind, std::span<const DocId> children);
  DocId add_text(DocKind kind, std::string_view text, uint32_t width);
  std::string_view text_of(const Node& node) const {
    return std::string_view(texts_).substr(node.text_start, node.text_size);
  }
  std::span<const DocId> children_of(const Node& node) const {
    return std::span(children_).subspan(node.first_child, node.child_count);
  }
  void propagate_breaks(DocId root);

  friend class DocPrinter;
  std::vector<Node> nodes_;
  std::string texts_;
  std::vector<DocId> children_;
};

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_PYTHON_DOC_H_
