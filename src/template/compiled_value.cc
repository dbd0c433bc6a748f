#include "template/compiled_value.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace dravo::template_compiler {
namespace {

// Items joined by ", ", then `close_with_comma` when there is at least one.
void append_joined(std::string& out, const CompiledValues& items, std::string_view open,
                   std::string_view close_nonempty, std::string_view close_empty) {
  out += open;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    append_python_value(out, items[i]);
  }
  out += items.empty() ? close_empty : close_nonempty;
}

struct PythonRenderer {
  std::string& out;

  void operator()(const CompiledValue::Code& v) { out += v.text; }
  void operator()(const CompiledValue::TextBlock& v) {
    out += R"(""")";
    append_python_escaped(out, v.text, /*keep_line_feeds=*/true);
    out += R"(""")";
  }
  void operator()(const CompiledValue::Str& v) {
    out += '"';
    append_python_escaped(out, v.text, /*keep_line_feeds=*/false);
    out += '"';
  }
  void operator()(const CompiledValue::Int& v) { out += std::to_string(v.value); }
  void operator()(const CompiledValue::Bool& v) { out += v.value ? "True" : "False"; }
  void operator()(const CompiledValue::Tuple& v) { append_joined(out, v.items, "(", ",)", ")"); }
  void operator()(const CompiledValue::List& v) { append_joined(out, v.items, "[", ",]", "]"); }
  void operator()(const CompiledValue::Call& v) {
    out += v.name;
    append_joined(out, v.arguments, "(", ")", ")");
  }
};

}  // namespace

CompiledValue code(std::string text) { return {CompiledValue::Code{std::move(text)}}; }
CompiledValue text_block(std::string text) { return {CompiledValue::TextBlock{std::move(text)}}; }
CompiledValue str(std::string text) { return {CompiledValue::Str{std::move(text)}}; }
CompiledValue int_value(std::size_t value) { return {CompiledValue::Int{value}}; }
CompiledValue bool_value(bool value) { return {CompiledValue::Bool{value}}; }
CompiledValue tuple(CompiledValues items) { return {CompiledValue::Tuple{std::move(items)}}; }
CompiledValue list(CompiledValues items) { return {CompiledValue::List{std::move(items)}}; }
CompiledValue call(std::string name, CompiledValues arguments) {
  return {CompiledValue::Call{std::move(name), std::move(arguments)}};
}

char* write_python_escaped_long(char* out, std::string_view text, bool keep_line_feeds) {
  const char* p = text.data();
  const char* const end = p + text.size();
#if defined(__SSE2__)
  // Sixteen bytes at a time where SSE2 is at hand, up to the first byte to
  // look at; the last bytes, fewer than sixteen, are tested as one block
  // that overlaps those before them, and copied whole when clean.
  if (text.size() >= 16) {
    while (end - p >= 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
      const unsigned marks = internal::python_escape_marks(block, keep_line_feeds);
      if (marks == 0) {
        out += 16;
        p += 16;
        continue;
      }
      const auto clean = static_cast<std::size_t>(std::countr_zero(marks));
      out += clean;
      p += clean;
      out = internal::write_python_escaped_byte(out, *p++, keep_line_feeds);
    }
    const auto rest = static_cast<std::size_t>(end - p);
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    if ((internal::python_escape_marks(last, keep_line_feeds) >> (16 - rest)) == 0) {
      internal::copy_short(out, p, rest);
      return out + rest;
    }
  }
#endif
  // Eight bytes at a time, up to the first one to look at. Each step writes
  // eight bytes but keeps only those before the mark; the room for the
  // eight bytes still to read (4 x 8) covers the rest.
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    std::memcpy(out, p, 8);
    const std::uint64_t marks = internal::python_escape_marks(word, keep_line_feeds);
    if (marks == 0) {
      out += 8;
      p += 8;
      continue;
    }
    const auto clean = static_cast<std::size_t>(std::countr_zero(marks) / 8);
    out += clean;
    p += clean;
    out = internal::write_python_escaped_byte(out, *p++, keep_line_feeds);
  }
  while (p != end) out = internal::write_python_escaped_byte(out, *p++, keep_line_feeds);
  return out;
}

void append_python_escaped(std::string& out, std::string_view text, bool keep_line_feeds) {
  const std::size_t size = out.size();
  out.resize(size + max_python_escaped_size(text.size()));
  char* end = write_python_escaped(out.data() + size, text, keep_line_feeds);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

void append_python_value(std::string& out, const CompiledValue& value) {
  std::visit(PythonRenderer{out}, value.variant);
}

std::string render_python_value(const CompiledValue& value) {
  std::string out;
  append_python_value(out, value);
  return out;
}

std::string render_python_list(const CompiledValues& values) {
  std::string out;
  append_joined(out, values, "[", ",]", "]");
  return out;
}

}  // namespace dravo::template_compiler
