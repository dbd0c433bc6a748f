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

class PythonWriter {
 public:
  // Appends to `out`, which holds what was written once finish() is called
  // or the writer is destroyed; until then it holds spare room as well.
  explicit PythonWriter(std::string& out) : out_(out), size_(out.size()) {}
  ~PythonWriter() { finish(); }
  PythonWriter(const PythonWriter&) = delete;
  PythonWriter& operator=(const PythonWriter&) = delete;

  void finish() { out_.resize(size_); }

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
    if (!text_open_) {
      begin_item();
      put(R"(""")");
      text_open_ = true;
    }
    put_escaped(text, /*keep_line_feeds=*/true);
  }
  // The same for constant markup.
  void plain_text(PlainText text) {
    if (!text_open_) {
      begin_item();
      put(R"(""")");
      text_open_ = true;
    }
    put(text.view());
  }

  void open_tuple() { open('('); }
  void close_tuple() { close(",)", ")"); }
  void open_list() { open('['); }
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

  // Where each item of the outermost open container starts in `out`,
  // recorded into `starts` from now on.
  void record_item_starts(std::vector<std::size_t>* starts) { item_starts_ = starts; }

 private:
  // Room for `n` more bytes at the end of what was written.
  char* room(std::size_t n) {
    if (out_.size() - size_ < n) grow(n);
    return out_.data() + size_;
  }
  void grow(std::size_t n);
  [[gnu::always_inline]] void put(std::string_view text) {
    copy_bytes(room(text.size()), text.data(), text.size());
    size_ += text.size();
  }
  // Most pieces are a few bytes ("(", ", ", a name): copied in two
  // overlapping moves rather than through a call of memcpy.
  [[gnu::always_inline]] static void copy_bytes(char* to, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0 && n < 4) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    } else if (n > 16) {
      std::memcpy(to, from, n);
    }
  }
  void put(char c) {
    *room(1) = c;
    ++size_;
  }
  void put_escaped(std::string_view text, bool keep_line_feeds);

  // The ", " before an item (not before the first), after closing an open
  // text block.
  void begin_item() {
    end_text();
    if (counts_.empty()) return;
    if (counts_.back()++ > 0) put(", ");
    if (item_starts_ != nullptr && counts_.size() == 1) item_starts_->push_back(size_);
  }
  void end_text() {
    if (text_open_) {
      put(R"(""")");
      text_open_ = false;
    }
  }
  void open(char bracket) {
    begin_item();
    put(bracket);
    counts_.push_back(0);
  }
  void close(std::string_view nonempty, std::string_view empty) {
    end_text();
    put(counts_.back() > 0 ? nonempty : empty);
    counts_.pop_back();
  }

  std::string& out_;
  std::size_t size_;                 // Bytes of `out_` written; the rest is room.
  std::vector<std::size_t> counts_;  // Items so far, per open container.
  bool text_open_ = false;
  std::vector<std::size_t>* item_starts_ = nullptr;
};

}  // namespace dravo::template_compiler

#endif  // DRAVO_TEMPLATE_COMPILER_PYTHON_WRITER_H_
