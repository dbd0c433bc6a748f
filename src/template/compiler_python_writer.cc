#include "template/compiler_python_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#include "template/compiled_value.h"

namespace dravo::template_compiler {

void PythonWriter::grow(std::size_t n) {
  // Geometric, so that the bytes moved stay proportional to the output. The
  // room is not filled: every byte of it is written before it counts.
  reserve_room(std::max(n, out_.size() + 256));
}

void PythonWriter::reserve_room(std::size_t n) {
  if (static_cast<std::size_t>(limit_ - next_) >= n) return;
  const std::size_t size = written();
  out_.resize_and_overwrite(size + n, [](char*, std::size_t new_size) { return new_size; });
  next_ = out_.data() + size;
  limit_ = out_.data() + out_.size();
}

void PythonWriter::put_escaped_long(std::string_view text, bool keep_line_feeds) {
  char* const first = room(max_python_escaped_size(text.size()));
  next_ = write_python_escaped(first, text, keep_line_feeds);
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

namespace {

// Writes `value` in decimal at `p`, which has room for 20 digits; returns
// the end. Offsets nearly always fit 32 bits, whose digits cost less to
// work out.
char* write_offset_at(char* p, std::size_t value) {
  if (value <= std::numeric_limits<std::uint32_t>::max()) {
    return std::to_chars(p, p + 20, static_cast<std::uint32_t>(value)).ptr;
  }
  return std::to_chars(p, p + 20, value).ptr;
}

// Writes "(start, end,)" at `p`; returns the end of what it wrote. Formatted
// in place: spans are written for every node and attribute.
char* write_span_at(char* p, std::size_t start, std::size_t end) {
  *p++ = '(';
  p = write_offset_at(p, start);
  *p++ = ',';
  *p++ = ' ';
  p = write_offset_at(p, end);
  *p++ = ',';
  *p++ = ')';
  return p;
}

// The body of a literal, escaped. Most texts of a whole item are short (a
// key, a name) and stand for themselves: those are copied byte by byte with
// one look into a table each; the rest go to the long steps.
char* put_escaped_at(char* p, std::string_view text, bool keep_line_feeds) {
  if (text.size() < 8) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      const char kind = kPythonEscapeKinds[byte];
      if (kind != 0 && !(kind == 'n' && keep_line_feeds)) {
        return write_python_escaped(p, text, keep_line_feeds);
      }
      p[i] = text[i];
    }
    return p + text.size();
  }
  return write_python_escaped(p, text, keep_line_feeds);
}

}  // namespace

char* put_span_at(char* p, std::size_t start, std::size_t end) {
  return write_span_at(p, start, end);
}

char* put_text_at(char* p, std::string_view text) {
  return put_escaped_at(p, text, /*keep_line_feeds=*/true);
}

char* put_text_block_at(char* p, std::string_view text) {
  p = put_at(p, R"(""")");
  p = put_escaped_at(p, text, /*keep_line_feeds=*/true);
  return put_at(p, R"(""")");
}

char* put_str_at(char* p, std::string_view text) {
  *p++ = '"';
  p = put_escaped_at(p, text, /*keep_line_feeds=*/false);
  *p++ = '"';
  return p;
}

char* put_source_call_head_at(char* p, std::string_view name, std::size_t start,
                              std::size_t end) {
  p = put_at(p, name);
  p = put_at(p, "(source, ");
  return write_span_at(p, start, end);
}

void PythonWriter::span(std::size_t start, std::size_t end) {
  begin_item();
  char* const first = room(kMaxSpanSize);
  next_ = write_span_at(first, start, end);
}

void PythonWriter::open_source_call(std::string_view name, std::size_t start, std::size_t end) {
  constexpr std::string_view kSource = "(source, ";
  begin_item();
  char* const first = room(name.size() + kSource.size() + kMaxSpanSize);
  std::memcpy(first, name.data(), name.size());
  std::memcpy(first + name.size(), kSource.data(), kSource.size());
  char* const last = write_span_at(first + name.size() + kSource.size(), start, end);
  next_ = last;
  counts_.push_back(2);
}

}  // namespace dravo::template_compiler
