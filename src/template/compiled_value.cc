#include "template/compiled_value.h"

#include <array>
#include <utility>

namespace dravo::template_compiler {
namespace {

void append_hex_escape(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

// Per byte: 0 when it stands for itself in a literal, else how it is
// escaped ('n' for a line feed, which a text block keeps).
constexpr std::array<char, 256> kEscapeKinds = [] {
  std::array<char, 256> kinds{};
  for (int byte = 0; byte < 0x20; ++byte) kinds[byte] = 'x';
  kinds[0x7F] = 'x';
  kinds['\t'] = 0;
  kinds['\n'] = 'n';
  kinds['\r'] = 'r';
  kinds['\\'] = '\\';
  kinds['"'] = '"';
  return kinds;
}();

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

void append_python_escaped(std::string& out, std::string_view text, bool keep_line_feeds) {
  // Runs of bytes that stand for themselves are copied whole.
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* run = begin;
  for (const char* p = begin; p != end; ++p) {
    const char kind = kEscapeKinds[static_cast<unsigned char>(*p)];
    if (kind == 0 || (kind == 'n' && keep_line_feeds)) continue;
    out.append(run, static_cast<std::size_t>(p - run));
    run = p + 1;
    switch (kind) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case 'r': out += "\\r"; break;
      case 'n': out += "\\n"; break;
      default: append_hex_escape(out, static_cast<unsigned char>(*p));
    }
  }
  out.append(run, static_cast<std::size_t>(end - run));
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
