// The value tree between the template compiler and code generation.
//
// The compiler lowers a template into a flat list of CompiledValue (static
// markup as text blocks, every dynamic construct as a call of a runtime node
// constructor); a language's code generator then renders that list. The
// values know nothing of any one language; render_python_value() below is
// the Python rendering:
//
//   Code("source")        source
//   TextBlock("a\"b")     """a\"b"""          (escaped, see below)
//   Str("name")           "name"
//   Int(6)                6
//   Bool(false)           False
//   Tuple{Int(0)}         (0,)                 empty: ()
//   List{a, b}            [a, b,]              empty: []
//   Call("f", {a, b})     f(a, b)              never a trailing comma
//
// Every text that reaches the generated source is escaped, so no content of a
// template (or of a tree built by hand) can end a literal early or inject
// code: backslash and double quote get a backslash, CR becomes \r, and the
// other control characters that Python source cannot hold literally (NUL and
// the rest of C0 except tab and line feed, and DEL) become \xNN. A TextBlock
// keeps its line feeds as real line breaks; a Str is one line, so a line feed
// in it becomes \n. Ordinary names and markup render unchanged.
#ifndef DRAVO_TEMPLATE_COMPILED_VALUE_H_
#define DRAVO_TEMPLATE_COMPILED_VALUE_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace dravo::template_compiler {

struct CompiledValue;
using CompiledValues = std::vector<CompiledValue>;

struct CompiledValue {
  struct Code {  // Written as is: a bare name.
    std::string text;
    bool operator==(const Code&) const = default;
  };
  struct TextBlock {  // Template text, expression source, keys and values.
    std::string text;
    bool operator==(const TextBlock&) const = default;
  };
  struct Str {  // Names and fixed words.
    std::string text;
    bool operator==(const Str&) const = default;
  };
  struct Int {  // Byte offsets.
    std::size_t value;
    bool operator==(const Int&) const = default;
  };
  struct Bool {
    bool value;
    bool operator==(const Bool&) const = default;
  };
  struct Tuple {
    CompiledValues items;
    bool operator==(const Tuple&) const = default;
  };
  struct List {
    CompiledValues items;
    bool operator==(const List&) const = default;
  };
  struct Call {
    std::string name;
    CompiledValues arguments;
    bool operator==(const Call&) const = default;
  };

  std::variant<Code, TextBlock, Str, Int, Bool, Tuple, List, Call> variant;

  bool operator==(const CompiledValue&) const = default;
};

// A list of values, each moved in. Prefer it to a braced list, whose items
// would be copied, subtrees included.
template <class... Values>
CompiledValues values_of(Values... values) {
  CompiledValues out;
  out.reserve(sizeof...(Values));
  (out.push_back(std::move(values)), ...);
  return out;
}

// Shorthands for building values.
CompiledValue code(std::string text);
CompiledValue text_block(std::string text);
CompiledValue str(std::string text);
CompiledValue int_value(std::size_t value);
CompiledValue bool_value(bool value);
CompiledValue tuple(CompiledValues items);
CompiledValue list(CompiledValues items);
CompiledValue call(std::string name, CompiledValues arguments);

// Appends the Python rendering of `value`. The recursion follows the value's
// nesting, which the compiler bounds.
void append_python_value(std::string& out, const CompiledValue& value);
std::string render_python_value(const CompiledValue& value);

// "[]" when empty, else "[" + the values joined by ", " + ",]".
std::string render_python_list(const CompiledValues& values);

// The body of a TextBlock literal (keep_line_feeds) or of a Str literal.
void append_python_escaped(std::string& out, std::string_view text, bool keep_line_feeds);

// Per byte: 0 when it stands for itself in a literal, else how it is
// escaped: by a backslash and the kind ('n' for a line feed, which a text
// block keeps), or as \xNN for 'x'.
inline constexpr std::array<char, 256> kPythonEscapeKinds = [] {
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

// At most how many bytes write_python_escaped() writes for `size` bytes.
constexpr std::size_t max_python_escaped_size(std::size_t size) { return 4 * size; }

// Writes the escaped body of a literal to `out`, which has room for
// max_python_escaped_size(text.size()) bytes; returns the end of what it wrote.
inline char* write_python_escaped(char* out, std::string_view text, bool keep_line_feeds) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const char kind = kPythonEscapeKinds[byte];
    if (kind == 0 || (kind == 'n' && keep_line_feeds)) {
      *out++ = c;
      continue;
    }
    *out++ = '\\';
    if (kind == 'x') {
      *out++ = 'x';
      *out++ = kDigits[byte >> 4];
      *out++ = kDigits[byte & 0xF];
    } else {
      *out++ = kind;  // \\, \", \r or \n
    }
  }
  return out;
}

}  // namespace dravo::template_compiler

#endif  // DRAVO_TEMPLATE_COMPILED_VALUE_H_
