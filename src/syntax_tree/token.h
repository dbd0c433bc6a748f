#ifndef DRAVO_SYNTAX_TREE_TOKEN_H_
#define DRAVO_SYNTAX_TREE_TOKEN_H_

// The leaf records of the template syntax tree: a span of template source and
// a comment.
//
// Offsets are UTF-8 byte offsets into the complete template text given to the
// parser; line and column are 1-based, the column counted in Unicode scalar
// values. The records validate nothing: whatever values they are built from
// are kept as they are.
//
// A token does not own its text: its content views bytes that whoever holds
// the tree keeps alive (see TreeText: a parsed tree's root keeps them).
//
// A tree holds tens of thousands of tokens, so a token is kept in 32 bytes:
// positions and length below 2^32 (every real template) are stored in place,
// anything larger in a record of its own on the heap.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace dravo::syntax_tree {

// Line, then column.
using LineCol = std::pair<std::size_t, std::size_t>;

class Token {
 public:
  Token() = default;
  Token(std::string_view content, std::size_t start_index, std::size_t end_index,
        LineCol line_col) {
    set(content, start_index, end_index, line_col);
  }
  Token(const Token& other) { copy_from(other); }
  Token(Token&& other) noexcept { take_from(other); }
  Token& operator=(const Token& other) {
    if (this != &other) {
      release();
      copy_from(other);
    }
    return *this;
  }
  Token& operator=(Token&& other) noexcept {
    if (this != &other) {
      release();
      take_from(other);
    }
    return *this;
  }
  ~Token() { release(); }

  // The source bytes of the span (not owned).
  std::string_view content() const {
    return wide_ ? wide()->content : std::string_view(data_, size_);
  }
  std::size_t start_index() const { return wide_ ? wide()->start_index : start_; }
  std::size_t end_index() const { return wide_ ? wide()->end_index : end_; }  // Exclusive.
  // Of the span's first character.
  LineCol line_col() const { return wide_ ? wide()->line_col : LineCol{line_, column_}; }

  // The bytes of the record a token with very large positions keeps apart.
  std::size_t heap_bytes() const { return wide_ ? sizeof(Wide) : 0; }

  void set(std::string_view content, std::size_t start_index, std::size_t end_index,
           LineCol line_col) {
    release();
    constexpr std::size_t kMax = UINT32_MAX;
    if (content.size() > kMax || start_index > kMax || end_index > kMax ||
        line_col.first > kMax || line_col.second > kMax) {
      return set_wide(content, start_index, end_index, line_col);
    }
    data_ = content.data();
    size_ = static_cast<std::uint32_t>(content.size());
    start_ = static_cast<std::uint32_t>(start_index);
    end_ = static_cast<std::uint32_t>(end_index);
    line_ = static_cast<std::uint32_t>(line_col.first);
    column_ = static_cast<std::uint32_t>(line_col.second);
  }
  void set_content(std::string_view content) {
    set(content, start_index(), end_index(), line_col());
  }
  void set_positions(std::size_t start_index, std::size_t end_index, LineCol line_col) {
    set(content(), start_index, end_index, line_col);
  }

  friend bool operator==(const Token& a, const Token& b) {
    return a.content() == b.content() && a.start_index() == b.start_index() &&
           a.end_index() == b.end_index() && a.line_col() == b.line_col();
  }

 private:
  struct Wide {
    std::string_view content;
    std::size_t start_index;
    std::size_t end_index;
    LineCol line_col;
  };

  const Wide* wide() const { return wide_record_; }
  void release() {
    if (wide_) delete wide_record_;
    wide_ = false;
    data_ = nullptr;
  }
  void set_wide(std::string_view content, std::size_t start_index, std::size_t end_index,
                LineCol line_col);
  void copy_from(const Token& other);
  // Copies every field, the Wide record's address included.
  void copy_fields(const Token& other) {
    data_ = other.data_;
    size_ = other.size_;
    start_ = other.start_;
    end_ = other.end_;
    line_ = other.line_;
    column_ = other.column_;
    wide_ = other.wide_;
  }
  void take_from(Token& other) {
    copy_fields(other);
    other.wide_ = false;
    other.data_ = nullptr;
  }

  union {
    const char* data_ = nullptr;  // The content,
    Wide* wide_record_;           // or, when wide_, everything.
  };
  std::uint32_t size_ = 0;
  std::uint32_t start_ = 0;
  std::uint32_t end_ = 0;
  std::uint32_t line_ = 0;
  std::uint32_t column_ = 0;
  bool wide_ = false;
};

// A template comment "{# ... #}", a markup comment "<!-- ... -->" or a
// comment inside an embedded Python expression.
struct Comment {
  Token token;  // The whole comment, delimiters included.
  Token value;  // The text between the delimiters.

  bool operator==(const Comment&) const = default;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_TOKEN_H_
