#include "template/compiler_python_writer.h"

#include <algorithm>
#include <charconv>

#include "template/compiled_value.h"

namespace dravo::template_compiler {

void PythonWriter::grow(std::size_t n) {
  // Geometric, so that the bytes moved stay proportional to the output.
  out_.resize(std::max(size_ + n, 2 * out_.size() + 256));
}

void PythonWriter::put_escaped(std::string_view text, bool keep_line_feeds) {
  for_each_python_escaped_piece(text, keep_line_feeds, [&](std::string_view piece) { put(piece); });
}

void PythonWriter::text_block(std::string_view text) {
  begin_item();
  put(R"(""")");
  put_escaped(text, /*keep_line_feeds=*/true);
  put(R"(""")");
}

void PythonWriter::str(std::string_view text) {
  begin_item();
  put('"');
  put_escaped(text, /*keep_line_feeds=*/false);
  put('"');
}

void PythonWriter::int_value(std::size_t value) {
  begin_item();
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void PythonWriter::span(std::size_t start, std::size_t end) {
  open_tuple();
  int_value(start);
  int_value(end);
  close_tuple();
}

}  // namespace dravo::template_compiler
