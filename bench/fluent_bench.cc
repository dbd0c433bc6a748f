// Benchmark of the Fluent parser on a large catalog.
//
//   fluent_bench                 parse a generated catalog of about 8 MB
//   fluent_bench FILE            parse FILE
//   fluent_bench --write FILE    write the generated catalog to FILE and exit
//
// bench/compare.py runs this beside the Python fluent.syntax parser on
// the same catalog.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "fluent/parser.h"

namespace {

// A catalog with the shapes real catalogs have: plain and multi-line text,
// variables, references, selects, calls, attributes, terms and comments.
std::string generate_catalog(int groups) {
  std::string out = "### Generated benchmark catalog\n\n";
  for (int i = 0; i < groups; ++i) {
    const std::string n = std::to_string(i);
    out += "## Group " + n + "\n\n";
    out += "-brand-" + n + " = Brand { $x }\n    .gender = feminine\n\n";
    out += "# A plain message\nplain-" + n + " = Just some text for message " + n + ".\n";
    out += "welcome-" + n + " = Welcome, { $user }, to { -brand-" + n + " }!\n";
    out += "multiline-" + n +
           " =\n    A longer text that runs\n    over several lines, with \xC3\xA9\n"
           "      and extra indent.\n";
    out += "emails-" + n +
           " = { $count ->\n        [0] No new messages\n        [one] One new message\n"
           "       *[other] { NUMBER($count, minimumFractionDigits: 0) } new messages\n    }\n";
    out += "login-" + n + " = Sign in\n    .title = Sign in to { -brand-" + n +
           " }\n    .accesskey = S\n";
    out += "quoted-" + n + " = { \"\\u00A0\" }{ welcome-" + n + " } { 3.14 }\n\n";
  }
  return out;
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  if (argc == 3 && std::string(argv[1]) == "--write") {
    std::ofstream(argv[2], std::ios::binary) << generate_catalog(20000);
    return 0;
  }
  auto source = std::make_shared<const std::string>(
      argc == 2 ? read_file(argv[1]) : generate_catalog(20000));

  constexpr int kRuns = 5;
  double best_ms = 1e300;
  std::size_t entries = 0, errors = 0;
  for (int run = 0; run < kRuns; ++run) {
    auto start = Clock::now();
    dravo::fluent::ParseResult result = dravo::fluent::parse_resource(source);
    std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
    best_ms = std::min(best_ms, elapsed.count());
    entries = result.resource.body.size();
    errors = result.errors.size();
  }
  const double megabytes = static_cast<double>(source->size()) / 1e6;
  std::printf("fluent_bench: %.2f MB, %zu entries, %zu errors, best of %d: %.1f ms (%.1f MB/s)\n",
              megabytes, entries, errors, kRuns, best_ms, megabytes / (best_ms / 1e3));
  return 0;
}
