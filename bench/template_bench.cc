// Throughput of the template parser's core on a realistic page template:
// markup, loops, conditions, expressions with filters and comments, a script
// container, components with fill data and template-valued attributes.
//
//   template_bench [--emit-page] [--parse-only] [--sections N] [--rounds N] [file]
//
// With a file it parses that file instead; --emit-page prints the generated
// template. After the parse it times the whole pipeline the same way: parse,
// compile of the tree and generation of the Python source (left out with
// --parse-only, for profiling the parse alone).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "template/compiler.h"
#include "template/compiler_languages.h"
#include "template/parser.h"

namespace {

std::string section(int i) {
  std::string n = std::to_string(i);
  return "<section class=\"panel\" id=\"s" + n + "\">\n"
         "  {# section " + n + " #}\n"
         "  <h2 d-title=\"titles[" + n + "]\">{{ headings[" + n + "] | title }}</h2>\n"
         "  <ul class=\"items\">\n"
         "    <li d-for=\"item in sections[" + n + "].items\" #d-key=\"item.id\">\n"
         "      <a href=\"/items/{{ item.id }}\" d-class=\"{'active': item.id == current}\">"
         "{{ item.name }}</a>\n"
         "      <span d-if=\"item.count > 0\">{{ item.count }} left</span>\n"
         "      <span d-else>sold out</span>\n"
         "    </li>\n"
         "  </ul>\n"
         "  <d-card d-header='<><h3>{{ card_title }}</h3></>' size=\"lg\">\n"
         "    <d-fill name=\"body\" data=\"{ rows, total as sum }\">\n"
         "      <d-for each=\"row in rows if row.visible\">\n"
         "        <p>{{ row.label }}: {{ format_price(row.price, currency=cur) }}</p>\n"
         "      </d-for>\n"
         "      <d-empty>No rows</d-empty>\n"
         "      <footer>Total {{ sum }}</footer>\n"
         "    </d-fill>\n"
         "  </d-card>\n"
         "  <img src=\"/img/" + n + ".png\" alt=\"\"><br>\n"
         "</section>\n";
}

std::string page(int sections) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n  <title>{{ page_title }}</title>\n"
      "  <script>window.config = {{ config_json }};</script>\n</head>\n<body>\n";
  for (int i = 0; i < sections; ++i) out += section(i);
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  bool emit = false;
  bool parse_only = false;
  int sections = 200;
  int fixed_rounds = 0;  // 0: as many as fit in a second
  std::string file;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--emit-page") {
      emit = true;
    } else if (arg == "--parse-only") {
      parse_only = true;
    } else if (arg == "--rounds" && i + 1 < argc) {
      fixed_rounds = std::atoi(argv[++i]);
    } else if (arg == "--sections" && i + 1 < argc) {
      sections = std::atoi(argv[++i]);
    } else {
      file = arg;
    }
  }
  std::string text;
  if (file.empty()) {
    text = page(sections);
  } else {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
  }
  if (emit) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }

  using Clock = std::chrono::steady_clock;
  auto check = dravo::template_parser::parse_template(
      text, dravo::template_parser::TemplateLanguage::kPython, nullptr);
  if (!check) {
    std::cerr << check.error().display_text() << "\n";
    return 1;
  }
  const auto parse = [&] {
    return dravo::template_parser::parse_template(
        text, dravo::template_parser::TemplateLanguage::kPython, nullptr);
  };
  // The best single run of as many as fit in a second (or --rounds).
  const auto report = [&](const char* label, auto&& run) {
    int rounds = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    double best = 1e30;
    do {
      const auto begin = Clock::now();
      if (!run()) return false;
      best = std::min(best, std::chrono::duration<double>(Clock::now() - begin).count());
      ++rounds;
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (fixed_rounds > 0 ? rounds < fixed_rounds : elapsed < 1.0);
    std::printf("%s: %zu bytes, %.2f ms/run, %.1f MB/s (best of %d)\n", label, text.size(),
                best * 1000, text.size() / best / 1e6, rounds);
    return true;
  };
  if (!report("parse_template (core)", [&] { return parse().has_value(); })) return 1;
  if (parse_only) return 0;
  const bool compiled = report("parse + compile (core)", [&] {
    auto tree = parse();
    if (!tree) return false;
    auto values = dravo::template_compiler::compile_template_nodes(std::move(*tree));
    return values && !dravo::template_compiler::generate_python_code(std::move(*values)).empty();
  });
  if (!compiled) {
    std::cerr << "the template does not compile\n";
    return 1;
  }
  return 0;
}
