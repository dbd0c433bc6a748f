#include "template/compiler_python_writer.h"

#include <algorithm>
#include <bit>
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

void PythonWriter::text_block(std::string_view text) {
  begin_item();
  next_ = put_text_block_at(room(max_text_block_size(text.size())), text);
}

void PythonWriter::str(std::string_view text) {
  begin_item();
  next_ = put_str_at(room(max_str_size(text.size())), text);
}

void PythonWriter::int_value(std::size_t value) {
  begin_item();
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

namespace {

// The eight decimal digits of `value` (below 10^8), leading zeros included,
// one per byte as numbers 0 to 9, the first digit in the lowest byte: the
// two halves of four digits are split into pairs and the pairs into digits
// in all lanes at once, by multiplying with reciprocals.
std::uint64_t eight_digits(std::uint32_t value) {
  const std::uint64_t halves = value / 10000 | std::uint64_t{value % 10000} << 32;
  const std::uint64_t high_pairs = ((halves * 10486) >> 20) & 0x0000007F0000007F;  // x / 100
  const std::uint64_t pairs = ((halves - 100 * high_pairs) << 16) + high_pairs;
  std::uint64_t digits = ((pairs * 103) >> 10) & 0x000F000F000F000F;  // x / 10
  digits += (pairs - 10 * digits) << 8;
  return digits;
}

// Writes `value` in decimal at `p`, which has room for 20 digits; returns
// the end. Spans are written for every node and attribute, and their
// offsets nearly always have fewer than nine digits: those are worked out
// without a loop and stored as one word, whose leading zeros are shifted out.
char* write_offset_at(char* p, std::size_t value) {
  if (std::endian::native != std::endian::little || value >= 100'000'000) {
    return std::to_chars(p, p + 20, value).ptr;
  }
  const std::uint64_t digits = eight_digits(static_cast<std::uint32_t>(value));
  const int zeros = digits == 0 ? 7 : std::countr_zero(digits) / 8;
  const std::uint64_t text = (digits + 0x3030303030303030) >> (8 * zeros);
  std::memcpy(p, &text, 8);
  return p + 8 - zeros;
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

// The body of a literal, escaped.
char* put_escaped_at(char* p, std::string_view text, bool keep_line_feeds) {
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
