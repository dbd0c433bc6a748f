// Compiles a large generated template tree to Python source.
//
//   template_compile_bench [rows]
//   template_compile_bench [--rounds N] FILE
//
// The template is a list of `rows` items (default 500), each
//   <li class='row' d-if='show'>{{ item.name }} <d-badge d-count='item.n'/></li>
// built directly as a syntax tree (with true offsets into that text), since
// the benchmark measures the compiler alone. Prints the template size and,
// for copy + compile + Python generation, the best time of several rounds
// and the throughput in template bytes. bench/compare.py runs
// this beside jinja2's compiler on the equivalent Jinja template.
//
// Given a file, it parses the template in it once and times the compile of
// that tree alone (best of N rounds, default 50), for profiling the compiler
// on a realistic page.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax_tree/template.h"
#include "template/compiler.h"
#include "template/compiler_languages.h"
#include "template/parser.h"

namespace {

using namespace dravo::syntax_tree;

// Appends template text and hands out tokens at their offsets.
class TextBuilder {
 public:
  std::size_t size() const { return text_.size(); }
  const std::string& text() const { return text_; }

  Token write(const std::string& content) {
    Token token = at(text_.size(), content);
    text_ += content;
    return token;
  }
  // The token views a copy of `content` that lives as long as the program.
  static Token at(std::size_t start, const std::string& content) {
    static TextStore texts;
    return Token{texts.keep(content), start, start + content.size(), {1, start + 1}};
  }

 private:
  std::string text_;
};

HtmlAttr attribute(std::size_t start, const std::string& key, const std::string& value,
                   HtmlAttrKind kind, List<Token> used) {
  HtmlAttr attr;
  attr.token = TextBuilder::at(start, key + "='" + value + "'");
  attr.key = TextBuilder::at(start, key);
  attr.value = TextBuilder::at(start + key.size() + 1, "'" + value + "'");
  attr.inner_value = TextBuilder::at(start + key.size() + 2, value);
  attr.quote_char = U'\'';
  attr.kind = kind;
  attr.used_variables = std::move(used);
  return attr;
}

TemplateElement row(TextBuilder& out) {
  const std::size_t start = out.size();
  Node::WithBody li;
  li.start_tag.attrs.push_back(attribute(start + 4, "class", "row", HtmlAttrKind::Static, {}));
  li.start_tag.attrs.push_back(attribute(start + 16, "d-if", "show", HtmlAttrKind::Expression,
                                         {TextBuilder::at(start + 22, "show")}));
  li.start_tag.name = TextBuilder::at(start + 1, "li");
  li.start_tag.token = out.write("<li class='row' d-if='show'>");

  const std::size_t expr_start = out.size();
  Expr expr{out.write("{{ item.name }}"), TextBuilder::at(expr_start + 3, "item.name "),
            {TextBuilder::at(expr_start + 3, "item")}, {}};
  li.body.elements.push_back({std::move(expr)});
  li.body.elements.push_back({Text{out.write(" ")}});

  const std::size_t badge_start = out.size();
  Node::SelfClosing badge;
  badge.start_tag.name = TextBuilder::at(badge_start + 1, "d-badge");
  badge.start_tag.attrs.push_back(attribute(badge_start + 9, "d-count", "item.n",
                                            HtmlAttrKind::Expression,
                                            {TextBuilder::at(badge_start + 18, "item")}));
  badge.start_tag.is_self_closing = true;
  badge.start_tag.token = out.write("<d-badge d-count='item.n'/>");
  badge.used_variables = badge.start_tag.attrs.back().used_variables;
  li.body.elements.push_back({Node{std::move(badge)}});

  li.end_tag.name = TextBuilder::at(out.size() + 2, "li");
  li.end_tag.token = out.write("</li>");
  li.used_variables = {TextBuilder::at(expr_start + 3, "item"),
                       TextBuilder::at(badge_start + 18, "item"),
                       TextBuilder::at(start + 22, "show")};
  return {Node{std::move(li)}};
}

Template page(std::size_t rows, std::string& text) {
  TextBuilder out;
  Template tree;
  tree.elements.push_back({Text{out.write("<ul>\n")}});
  for (std::size_t i = 0; i < rows; ++i) {
    tree.elements.push_back(row(out));
    tree.elements.push_back({Text{out.write("\n")}});
  }
  tree.elements.push_back({Text{out.write("</ul>\n")}});
  text = out.text();
  return tree;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 20;
  std::string file;
  std::size_t rows = 500;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string_view::npos) {
      rows = std::strtoul(argv[i], nullptr, 10);
    } else {
      file = arg;
    }
  }
  std::string text;
  Template tree;
  if (file.empty()) {
    tree = page(rows, text);
  } else {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    auto parsed = dravo::template_parser::parse_template(
        text, dravo::template_parser::TemplateLanguage::kPython, nullptr);
    if (!parsed) {
      std::fprintf(stderr, "%s\n", parsed.error().display_text().c_str());
      return 1;
    }
    tree = std::move(*parsed);
  }

  // The best time of `rounds` runs of `compile`, which returns the source.
  std::size_t source_size = 0;
  const auto best_of = [&](auto&& compile) {
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
      const auto start = std::chrono::steady_clock::now();
      auto source = compile();
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      if (!source) {
        std::fprintf(stderr, "compile failed: %s\n", source.error().message.c_str());
        std::exit(1);
      }
      best = std::min(best, elapsed.count());
      source_size = source->size();
    }
    return best;
  };
  using dravo::template_compiler::CompileResult;
  // As the module does it: the list of values, then the source.
  const double best = best_of([&]() -> CompileResult<std::string> {
    auto values = dravo::template_compiler::compile_template_nodes(tree);
    if (!values) return std::unexpected(std::move(values).error());
    return dravo::template_compiler::generate_python_code(std::move(*values));
  });
  // Straight to the source.
  const double direct = best_of([&] { return dravo::template_compiler::compile_python_source(tree); });
  if (file.empty()) {
    std::printf("template     %9zu bytes, %zu rows, %zu bytes of Python\n", text.size(), rows,
                source_size);
  } else {
    std::printf("template     %9zu bytes, %zu bytes of Python\n", text.size(), source_size);
  }
  std::printf("%-12s %9.3f ms %9.1f MB/s\n", "compile", best * 1e3, text.size() / best / 1e6);
  std::printf("%-12s %9.3f ms %9.1f MB/s\n", "one pass", direct * 1e3, text.size() / direct / 1e6);
  return 0;
}
