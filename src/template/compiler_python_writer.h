// Writes compiled values as Python source, straight into one buffer.
//
// The compiler emits its output in the order in which it appears in the
// source, so nothing is built only to be rendered and joined later. Each
// method writes one value (rendered as compiled_value.h describes) into the
// container open at that point, with the ", " between items; the close
// methods end a container with its trailing comma when it has items:
//
//   PythonWriter w(out);
//   w.open_list();
//   w.text("<p>");                       // ["""<p>Hi""", f((1, 2,)),]
//   w.text("Hi");
//   w.open_call("f");
//   w.span(1, 2);
//   w.close_call();
//   w.close_list();
//
// text() joins its text to a text block written by text() just before it in
// the same container: adjacent template text makes one literal, as the
// runtime receives it. Every other value ends such a block.
#ifndef DRAVO_TEMPLATE_COMPILER_PYTHON_WRITER_H_
#define DRAVO_TEMPLATE_COMPILER_PYTHON_WRITER_H_

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "template/compiled_value.h"

namespace dravo::template_compiler {

// A constant piece of markup ("<", "</", "/>") that stands for itself in a
// literal, so it is written without escaping; checked when compiled.
class PlainText {
 public:
  template <std::size_t N>
  consteval PlainText(const char (&text)[N]) : text_(text, N - 1) {  // NOLINT: implicit
    for (const char c : text_) {
      if (kPythonEscapeKinds[static_cast<unsigned char>(c)] != 0) throw "escaped in a literal";
    }
  }
  std::string_view view() const { return text_; }

 private:
  std::string_view text_;
};

// Writes `text` as is at `p`, which has room for it; returns the end. Most
// pieces are a few bytes ("(", ", ", the name of a call or a key): those are
// copied in two overlapping moves rather than through a call of memcpy.
[[gnu::always_inline]] inline char* put_at(char* p, std::string_view text) {
  if (text.size() <= 16) {
    internal::copy_short(p, text.data(), text.size());
  } else {
    std::memcpy(p, text.data(), text.size());
  }
  return p + text.size();
}

class PythonWriter {
 public:
  // Appends to `out`, which holds what was written once finish() is called
  // or the writer is destroyed; until then it holds spare room as well.
  explicit PythonWriter(std::string& out)
      : out_(out), next_(out.data() + out.size()), limit_(next_) {}
  ~PythonWriter() { finish(); }
  PythonWriter(const PythonWriter&) = delete;
  PythonWriter& operator=(const PythonWriter&) = delete;

  void finish() {
    out_.resize(written());
    limit_ = next_;  // no spare room is left: the next write makes its own
  }

  // Makes room for `n` more bytes at once, for a caller that knows about how
  // much it will write.
  void reserve_room(std::size_t n);

  void code(std::string_view text) {  // As is: a bare name.
    begin_item();
    put(text);
  }
  void text_block(std::string_view text);    // """text"""
  void str(std::string_view text);           // "text"
  void int_value(std::size_t value);
  void bool_value(bool value) {
    begin_item();
    put(value ? std::string_view("True") : std::string_view("False"));
  }
  void span(std::size_t start, std::size_t end);  // (start, end,)

  // Template text, joined to a text block that text() wrote just before.
  void text(std::string_view text) {
    open_text();
    put_escaped(text, /*keep_line_feeds=*/true);
  }
  // The same for constant markup, inlined so that its size is a constant.
  [[gnu::always_inline]] void plain_text(PlainText text) {
    open_text();
    put(text.view());
  }

  [[gnu::always_inline]] void open_tuple() { open('('); }
  [[gnu::always_inline]] void close_tuple() { close(",)", ")"); }
  void open_list() {
    open('[');
    if (counts_.size() > deepest_list_) deepest_list_ = counts_.size();
  }
  void close_list() { close(",]", "]"); }
  void open_call(std::string_view name) {
    begin_item();
    put(name);
    put('(');
    counts_.push_back(0);
  }
  void close_call() { close(")", ")"); }
  // name(source, (start, end,): the head of the call of a node or attribute
  // constructor, whose first two arguments are always the source and a
  // range, written at once.
  void open_source_call(std::string_view name, std::size_t start, std::size_t end);

  // An item written whole, into room made once: a call that is closed as
  // soon as it is opened (an expression's, an attribute's) costs no
  // bookkeeping of an open container, and its pieces no room check each.
  // `most` bounds its size; the pieces are written at the cursor with the
  // *_at functions below, each of which returns the cursor past its piece:
  //
  //   char* p = w.begin_whole(most);
  //   p = put_at(p, "f(");
  //   p = put_str_at(p, name);
  //   p = put_at(p, ")");
  //   w.end_whole(p);
  char* begin_whole(std::size_t most) {
    begin_item();
    return room(most);
  }
  void end_whole(char* end) { next_ = end; }

  // Template text written whole, as text() calls would write it (joined to
  // the text block open before it), into room made once for at most `most`
  // bytes: a start tag of static markup is one run of pieces. The pieces
  // are written with put_at (markup that stands for itself) and
  // put_text_at.
  char* begin_text_run(std::size_t most) {
    open_text();
    return room(most);
  }
  void end_text_run(char* end) { next_ = end; }

  // How deep the most deeply nested list opened so far lies (the outermost
  // counts 1). Every level of a template opens a list (its body), so what
  // nests deeper than the deepest list is calls and tuples of a node's own
  // parts (its span, attributes and names), kNestingBelowList at most.
  std::size_t deepest_list() const { return deepest_list_; }
  static constexpr std::size_t kNestingBelowList = 16;

  // Where each item of the outermost open container starts in `out`,
  // recorded into `starts` from now on.
  void record_item_starts(std::vector<std::size_t>* starts) { item_starts_ = starts; }

 private:
  // Room for `n` more bytes at the end of what was written. The writer
  // keeps where the room starts and ends: every piece asks for room, and
  // two pointers of its own are checked sooner than the string's fields.
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - next_) < n) grow(n);
    return next_;
  }
  void grow(std::size_t n);
  std::size_t written() const { return static_cast<std::size_t>(next_ - out_.data()); }
  [[gnu::always_inline]] void put(std::string_view text) { next_ = put_at(room(text.size()), text); }
  // Opens a text block unless the item written last is one.
  [[gnu::always_inline]] void open_text() {
    if (text_open_) return;
    begin_item();
    put(R"(""")");
    text_open_ = true;
  }
  void put(char c) {
    *room(1) = c;
    ++next_;
  }
  void put_escaped(std::string_view text, bool keep_line_feeds) {
    char* const first = room(max_python_escaped_size(text.size()));
    next_ = write_python_escaped(first, text, keep_line_feeds);
  }

  // The ", " before an item (not before the first), after closing an open
  // text block.
  [[gnu::always_inline]] void begin_item() {
    end_text();
    if (counts_.empty()) return;
    if (counts_.back()++ > 0) put(", ");
    if (item_starts_ != nullptr && counts_.size() == 1) item_starts_->push_back(written());
  }
  void end_text() {
    if (text_open_) {
      put(R"(""")");
      text_open_ = false;
    }
  }
  [[gnu::always_inline]] void open(char bracket) {
    begin_item();
    put(bracket);
    counts_.push_back(0);
  }
  [[gnu::always_inline]] void close(std::string_view nonempty, std::string_view empty) {
    end_text();
    if (counts_.back() > 0) {
      put(nonempty);
    } else {
      put(empty);
    }
    counts_.pop_back();
  }

  std::string& out_;
  char* next_;                       // In `out_`: where the next byte goes;
  char* limit_;                      // the end of the room.
  std::vector<std::size_t> counts_;  // Items so far, per open container.
  bool text_open_ = false;
  std::size_t deepest_list_ = 0;
  std::vector<std::size_t>* item_starts_ = nullptr;
};

// Pieces of a whole item, written at `p`, which has room for them.

// At most how many bytes put_span_at() writes.
inline constexpr std::size_t kMaxSpanSize = 2 * 20 + 5;
// At most how many bytes a text block or a str of `size` bytes takes.
constexpr std::size_t max_text_block_size(std::size_t size) {
  return 6 + max_python_escaped_size(size);
}
constexpr std::size_t max_str_size(std::size_t size) { return 2 + max_python_escaped_size(size); }

char* put_span_at(char* p, std::size_t start, std::size_t end);  // (start, end,)
char* put_text_block_at(char* p, std::string_view text);           // """text"""
// Template text inside a text run, escaped: at most
// max_python_escaped_size(text.size()) bytes.
char* put_text_at(char* p, std::string_view text);
char* put_str_at(char* p, std::string_view text);                  // "text"
// name(source, (start, end,): the head of a node or attribute call; at most
// name.size() + kMaxSourceCallHeadSize bytes.
inline constexpr std::size_t kMaxSourceCallHeadSize = 9 + kMaxSpanSize;
char* put_source_call_head_at(char* p, std::string_view name, std::size_t start, std::size_t end);

}  // namespace dravo::template_compiler

#endif  // DRAVO_TEMPLATE_COMPILER_PYTHON_WRITER_H_
