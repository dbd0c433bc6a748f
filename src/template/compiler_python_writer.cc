#include "template/compiler_python_writer.h"

#include <charconv>

#include "template/compiled_value.h"

namespace dravo::template_compiler {

void PythonWriter::open_call(std::string_view name) {
  begin_item();
  out_.append(name);
  out_.push_back('(');
  counts_.push_back(0);
}

void PythonWriter::code(std::string_view text) {
  begin_item();
  out_.append(text);
}

void PythonWriter::text_block(std::string_view text) {
  begin_item();
  out_.append(R"(""")");
  append_python_escaped(out_, text, /*keep_line_feeds=*/true);
  out_.append(R"(""")");
}

void PythonWriter::str(std::string_view text) {
  begin_item();
  out_.push_back('"');
  append_python_escaped(out_, text, /*keep_line_feeds=*/false);
  out_.push_back('"');
}

void PythonWriter::int_value(std::size_t value) {
  begin_item();
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out_.append(digits, end);
}

void PythonWriter::bool_value(bool value) {
  begin_item();
  out_.append(value ? "True" : "False");
}

void PythonWriter::span(std::size_t start, std::size_t end) {
  open_tuple();
  int_value(start);
  int_value(end);
  close_tuple();
}

void PythonWriter::text(std::string_view text) {
  if (!text_open_) {
    begin_item();
    out_.append(R"(""")");
    text_open_ = true;
  }
  append_python_escaped(out_, text, /*keep_line_feeds=*/true);
}

}  // namespace dravo::template_compiler
