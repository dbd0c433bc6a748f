// Fuzzes the template compiler with trees built from the input bytes: the
// bytes are a small program that opens and closes tags (names and attribute
// keys drawn mostly from the template language's own vocabulary), adds text
// and expressions, and fills every text field with arbitrary bytes.
// Properties checked beyond "no crash, no hang":
//   - a compiled tree gives the fixed generate_template() frame;
//   - the generated source holds no NUL or CR byte;
//   - outside its string literals the source is only punctuation, numbers
//     and the fixed names of the runtime: no text of the tree became code.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax_tree/template.h"
#include "template/compiler.h"
#include "template/compiler_languages.h"

namespace {

using namespace dravo::syntax_tree;

// Aborting makes libFuzzer record the current input as a failing case.
void check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::array<std::string_view, 16> kTagNames = {
    "p",      "br",     "d-if",   "d-elif",    "d-else",       "d-for",     "d-empty",
    "d-raw",  "d-slot", "d-fill", "d-card",    "d-component",  "d-element", "d-ELEMENT",
    "INPUT",  "d-"};
constexpr std::array<std::string_view, 16> kAttributeKeys = {
    "class", "d-if",   "d-elif", "d-else",   "d-for", "d-empty",   "#d-key",  "#d-ignore",
    "#d-x",  "is",     "IS",     "d-is",     "d-bind", "@d-click", "data-DEV-x", "data"};

// Reads the input as a stream of instructions, one byte at a time, and turns it into tree parts.
class Program {
 public:
  Program(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool done() const { return pos_ >= size_; }
  // Past the end this yields 0 instead of failing. Every builder below therefore still returns a
  // value after the input runs out, and text() then gives an empty view.
  uint8_t byte() { return done() ? 0 : data_[pos_++]; }

  // Bytes of the input, which outlives the tree built from it.
  std::string_view text() {
    // A length byte of 50 gives 50 % 24 = 2 bytes. Lengths never exceed 23 and are cut to what
    // remains of the input.
    const size_t length = std::min<size_t>(byte() % 24, size_ - pos_);
    std::string_view out(reinterpret_cast<const char*>(data_ + pos_), length);
    pos_ += length;
    return out;
  }

  // The start offset comes from its own byte, and the end is start plus the content length. The
  // line and column are fixed at 1:1, so positions need not match any real source.
  Token token() {
    const size_t start = byte();
    const std::string_view content = text();
    return Token{content, start, start + content.size(), {1, 1}};
  }

  // Builds zero, one or two tokens.
  List<Token> tokens() {
    List<Token> out;
    for (int count = byte() % 3; count > 0; --count) out.push_back(token());
    return out;
  }

  std::string_view choose(const auto& names) {
    const uint8_t b = byte();
    if (b % 8 == 7) return text();  // Now and then a name of any bytes.
    return names[b % names.size()];
  }

  // The key's content is replaced with a name from the vocabulary or with raw text. In three cases
  // of four the attribute gets a value and inner value. The kind takes byte % 4 over the enum, and
  // in one case of five it gets a fill-data pattern with up to two fields.
  HtmlAttr attribute() {
    HtmlAttr attr;
    attr.key = token();
    attr.key.set_content(choose(kAttributeKeys));
    attr.token = token();
    if (byte() % 4 != 0) {
      attr.value = token();
      attr.inner_value = token();
    }
    attr.kind = static_cast<HtmlAttrKind>(byte() % 4);
    attr.used_variables = tokens();
    if (byte() % 5 == 0) {
      FillDataPattern pattern;
      pattern.token = token();
      if (byte() % 2) pattern.whole = token();
      for (int i = byte() % 3; i > 0; --i) pattern.fields.push_back({token(), token()});
      if (byte() % 2) pattern.rest = token();
      attr.fill_data_pattern = std::move(pattern);
    }
    return attr;
  }

  // Gives the tag zero to three attributes.
  HtmlStartTag start_tag() {
    HtmlStartTag tag;
    tag.token = token();
    tag.name = token();
    tag.name.set_content(choose(kTagNames));
    for (int i = byte() % 4; i > 0; --i) tag.attrs.push_back(attribute());
    return tag;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// An element whose body is still being filled. close() turns it into a Node::WithBody once its
// closing instruction arrives or the input ends.
struct OpenNode {
  HtmlStartTag start_tag;
  List<TemplateElement> elements;
  List<Token> used, introduced;
  bool contains_fills = false;
};

// The end tag is read only here, after the whole body, so its bytes follow the body's in the
// input.
TemplateElement close(OpenNode open, Program& program) {
  Node::WithBody node;
  node.start_tag = std::move(open.start_tag);
  node.end_tag.token = program.token();
  node.body.elements = std::move(open.elements);
  node.used_variables = std::move(open.used);
  node.introduced_variables = std::move(open.introduced);
  node.contains_fills = open.contains_fills;
  return {Node{std::move(node)}};
}

// stack[0] is the template root and is never closed. Each step picks byte % 6: 0 adds text, 1 an
// expression, 2 a self-closing node, 3 or 4 opens a tag, and 5 closes the innermost open one.
// Closing at the root is ignored.
Template build(Program& program) {
  std::vector<OpenNode> stack(1);
  while (!program.done()) {
    switch (program.byte() % 6) {
      case 0:
        stack.back().elements.push_back({Text{program.token()}});
        break;
      case 1:
        // Braced initializers evaluate left to right, so the tokens take bytes in a fixed order
        // and one input always builds the same tree.
        stack.back().elements.push_back(
            {Expr{program.token(), program.token(), program.tokens(), {}}});
        break;
      case 2: {
        Node::SelfClosing node{program.start_tag(), program.tokens(), program.tokens(), {}, false};
        stack.back().elements.push_back({Node{std::move(node)}});
        break;
      }
      case 3:
      case 4:
        // contains_fills comes from a byte of its own and does not depend on what the body later
        // holds.
        stack.push_back({program.start_tag(), {}, program.tokens(), program.tokens(),
                         program.byte() % 2 == 0});
        break;
      default:
        if (stack.size() > 1) {
          OpenNode open = std::move(stack.back());
          stack.pop_back();
          stack.back().elements.push_back(close(std::move(open), program));
        }
    }
  }
  // Tags still open at the end are closed innermost first. Their end tags come from an exhausted
  // input, so they are empty.
  while (stack.size() > 1) {
    OpenNode open = std::move(stack.back());
    stack.pop_back();
    stack.back().elements.push_back(close(std::move(open), program));
  }
  return Template(std::move(stack.back().elements), {}, {}, {});
}

// The source without its string literals; aborts on an unterminated one or a
// line break inside a one-line literal.
std::string code_outside_literals(std::string_view source) {
  // Each double-quoted literal becomes one space, so the words on either side cannot join. For
  // example, x"ab"y becomes "x y". Any other quote stays in the code and fails the punctuation
  // check later.
  std::string code;
  size_t i = 0;
  while (i < source.size()) {
    if (source[i] != '"') {
      code += source[i++];
      continue;
    }
    const bool triple = source.substr(i, 3) == R"(""")";
    const std::string_view quote = triple ? R"(""")" : R"(")";
    i += quote.size();
    while (true) {
      check(i < source.size());
      if (source[i] == '\\') {
        // A backslash skips the next byte, so an escaped quote does not end the literal. If the
        // skip passes the end, the check above aborts.
        i += 2;
      } else if (source.substr(i, quote.size()) == quote) {
        i += quote.size();
        break;
      } else {
        check(triple || source[i] != '\n');
        ++i;
      }
    }
    code += ' ';
  }
  return code;
}

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Splits the code into runs of word characters. Each run must be all digits or a runtime name, and
// each other byte must be listed punctuation or whitespace. For example, "ExprNode(12" passes,
// while "1e5" or "x" abort.
void check_only_fixed_code(const std::string& code) {
  static const std::set<std::string, std::less<>> kWords = {
      "def", "generate_template", "body", "return", "source", "True", "False",
      "ExprNode", "IfNode", "ForNode", "ComponentNode", "SlotNode", "FillNode",
      "ElementAttrsNode", "ElementKeyNode", "StaticHtmlAttr", "ExprHtmlAttr",
      "TemplateHtmlAttr", "FillDataBinding"};
  size_t i = 0;
  while (i < code.size()) {
    if (!is_word_char(code[i])) {
      check(std::string_view("()[],:= \n").find(code[i]) != std::string_view::npos);
      ++i;
      continue;
    }
    size_t end = i;
    while (end < code.size() && is_word_char(code[end])) ++end;
    std::string_view word(code.data() + i, end - i);
    const bool number = word.find_first_not_of("0123456789") == std::string_view::npos;
    check(number || kWords.count(word) > 0);
    i = end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Program program(data, size);
  Template tree = build(program);
  auto values = dravo::template_compiler::compile_template_nodes(std::move(tree));
  // A refused tree is fine, but the refusal must explain itself.
  if (!values) {
    check(!values.error().message.empty());
    return 0;
  }
  const std::string source = dravo::template_compiler::generate_python_code(std::move(*values));
  // The tree's content may appear only inside the body list, between this fixed head and the fixed
  // tail.
  check(source.starts_with("def generate_template():\n    body = ["));
  check(source.ends_with("]\n    return body\n"));
  check(source.find('\0') == std::string::npos && source.find('\r') == std::string::npos);
  check_only_fixed_code(code_outside_literals(source));
  return 0;
}
