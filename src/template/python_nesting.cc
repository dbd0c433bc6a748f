#include "template/python_nesting.h"

#include <algorithm>
#include <vector>

namespace dravo::template_compiler {
namespace {

// The end of the literal that starts at the quote `at`: a text block
// ("""...""") or a str ("..."), whose quotes inside are all escaped.
std::size_t literal_end(std::string_view text, std::size_t at) {
  const bool block = text.substr(at, 3) == R"(""")";
  std::size_t i = at + (block ? 3 : 1);
  while (i < text.size()) {
    if (text[i] == '\\') {
      i += 2;
    } else if (text[i] == '"') {
      return block ? i + 3 : i + 1;
    } else {
      ++i;
    }
  }
  return text.size();
}

bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Walks the brackets of `text`, calling open(at) and close(at) for each.
template <class Open, class Close, class Other>
void walk_brackets(std::string_view text, Open&& open, Close&& close, Other&& other) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t end = literal_end(text, i);
      other(text.substr(i, end - i));
      i = end;
    } else if (c == '(' || c == '[') {
      open(c);
      ++i;
    } else if (c == ')' || c == ']') {
      close(c);
      ++i;
    } else {
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != '"' && text[end] != '(' && text[end] != '[' &&
             text[end] != ')' && text[end] != ']') {
        ++end;
      }
      other(text.substr(i, end - i));
      i = end;
    }
  }
}

}  // namespace

std::size_t python_nesting(std::string_view expression) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  walk_brackets(
      expression,
      [&](char) { deepest = std::max(deepest, ++depth); },
      [&](char) {
        if (depth > 0) --depth;
      },
      [](std::string_view) {});
  return deepest;
}

std::optional<FlatExpression> flatten_python_nesting(std::string_view expression) {
  if (python_nesting(expression) <= kMaxPythonNesting) return std::nullopt;
  // One entry per open bracket, and the text outside all of them first: each
  // holds its text so far and the height of what it holds. A value that
  // reaches kHoistedNesting on closing is assigned to a name, which stands in
  // for it in the value around it.
  struct Open {
    std::string text;
    std::size_t height = 0;
  };
  std::vector<Open> open(1);
  FlatExpression flat;
  std::size_t names = 0;
  walk_brackets(
      expression,
      [&](char bracket) {
        Open inner;
        if (bracket == '(') {
          // A call's name goes with its arguments.
          std::string& outer = open.back().text;
          std::size_t name = outer.size();
          while (name > 0 && is_name_byte(outer[name - 1])) --name;
          inner.text.assign(outer, name);
          outer.resize(name);
        }
        inner.text += bracket;
        open.push_back(std::move(inner));
      },
      [&](char bracket) {
        if (open.size() == 1) {  // unbalanced: never from the compiler
          open.back().text += bracket;
          return;
        }
        Open inner = std::move(open.back());
        open.pop_back();
        inner.text += bracket;
        const std::size_t height = inner.height + 1;
        Open& outer = open.back();
        if (height >= kHoistedNesting && open.size() > 1) {
          const std::string name = "_nest" + std::to_string(++names);
          flat.assignments += "    " + name + " = " + inner.text + "\n";
          outer.text += name;
        } else {
          outer.text += inner.text;
          outer.height = std::max(outer.height, height);
        }
      },
      [&](std::string_view other) { open.back().text += other; });
  while (open.size() > 1) {  // unclosed: never from the compiler
    Open inner = std::move(open.back());
    open.pop_back();
    open.back().text += inner.text;
  }
  flat.expression = std::move(open.front().text);
  return flat;
}

}  // namespace dravo::template_compiler
