// Throughput of transform_html and mark_html on a generated page of about
// 1 MB (or on the file given as the argument), in MB/s.
//
//   html_bench [PAGE]        time both functions
//   html_bench --emit-page   write the generated page to stdout
//
// bench/compare.py runs this beside the Python module and HTML5 parsers on
// the same page.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "html/mark_html.h"
#include "html/transform_html.h"

namespace {

// A page shaped like rendered component output: nested sections, text with
// entities, void elements, a script, and component placeholders.
std::string generate_page(std::size_t target_bytes) {
  std::string page = "<!DOCTYPE html><html><head><title>Bench</title>"
                     "<script>if (a < b && c > d) { render(); }</script></head><body>";
  for (int i = 0; page.size() < target_bytes; ++i) {
    std::string n = std::to_string(i);
    page += "<section class=\"card card-" + n + "\" data-id=\"s" + n + "\">";
    page += "<h2 title='Card " + n + "'>Card &amp; item " + n + "</h2><br>";
    page += "<p>Some text for card " + n + ", with <a href=\"/item/" + n +
            "?x=1&amp;y=2\">a link</a> & more.</p>";
    page += "<img src=\"/img/" + n + ".png\" alt=\"\"><ul>";
    for (int j = 0; j < 3; ++j) page += "<li data-k=\"" + std::to_string(j) + "\">entry</li>";
    page += "</ul><template d-render-id=\"c" + n + "\"></template></section>\n";
  }
  return page + "</body></html>";
}

template <typename F>
double megabytes_per_second(std::size_t bytes, F&& run) {
  using Clock = std::chrono::steady_clock;
  run();  // warm-up
  int rounds = 0;
  auto start = Clock::now();
  std::chrono::duration<double> elapsed{};
  do {
    run();
    ++rounds;
    elapsed = Clock::now() - start;
  } while (elapsed.count() < 1.0);
  return static_cast<double>(bytes) * rounds / elapsed.count() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  std::string page;
  if (argc > 1 && std::string_view(argv[1]) == "--emit-page") {
    std::cout << generate_page(1 << 20);
    return 0;
  }
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    page = buffer.str();
  } else {
    page = generate_page(1 << 20);
  }
  const std::vector<std::string> root = {"d-root"};
  const std::vector<std::string> all = {"d-scope-a1b2c3"};
  dravo::html::TransformSettings plain{root, all, std::nullopt, false};
  dravo::html::TransformSettings tracking{root, all, "data-id", false};
  if (!dravo::html::transform_html(page, tracking)) {
    std::fprintf(stderr, "the page does not read as markup\n");
    return 1;
  }
  std::size_t sink = 0;

  std::printf("page: %zu bytes\n", page.size());
  std::printf("transform_html:            %8.1f MB/s\n", megabytes_per_second(page.size(), [&] {
                sink += dravo::html::transform_html(page, plain)->html.size();
              }));
  std::printf("transform_html (tracking): %8.1f MB/s\n", megabytes_per_second(page.size(), [&] {
                sink += dravo::html::transform_html(page, tracking)->tracked.size();
              }));
  std::printf("mark_html:                 %8.1f MB/s\n", megabytes_per_second(page.size(), [&] {
                sink += dravo::html::mark_html(page, root, "d-render-id").text.size();
              }));
  return sink == 0 ? 1 : 0;
}
