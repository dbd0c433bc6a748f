// Times parsing and source generation of Python expressions.
//
//   python_syntax_bench CORPUS [ROUNDS]
//
// CORPUS holds records "<byte length>\n<bytes>" (bench/compare_python.py
// writes one from the standard library's expressions). Prints one line:
// "python_syntax: <n> expressions, <bytes> bytes, parse <ms> ms, parse+generate <ms> ms
// (best of ROUNDS), <refused> refused".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "python_syntax/generator.h"
#include "python_syntax/parser.h"

namespace ps = dravo::python_syntax;

namespace {

// Splits the file into records, each a decimal byte count, a newline, then that many bytes; for
// example "3\nabc5\nhello" gives "abc" and "hello". Reading stops once no newline is left after
// the current position.
std::vector<std::string> read_corpus(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < data.size()) {
    const size_t nl = data.find('\n', pos);
    if (nl == std::string::npos) break;
    const size_t len = std::stoul(data.substr(pos, nl - pos));
    out.push_back(data.substr(nl + 1, len));
    // The next record starts right after the counted bytes, so a record's bytes may themselves
    // contain newlines.
    pos = nl + 1 + len;
  }
  return out;
}

double millis_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::vector<std::string> corpus = read_corpus(argv[1]);
  // Rounds default to 3; an argument that atoi reads as zero or less is raised to 1.
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  size_t bytes = 0;
  for (const std::string& s : corpus) bytes += s.size();

  // Both bests start far above any real time, so the first round always replaces them.
  double best_parse = 1e300;
  double best_both = 1e300;
  size_t refused = 0;
  size_t checksum = 0;
  for (int r = 0; r < rounds; ++r) {
    // Reset each round, so the printed refusal count is that of the last round.
    refused = 0;
    auto start = std::chrono::steady_clock::now();
    for (const std::string& s : corpus) {
      auto parsed = ps::parse_expression(s);
      if (!parsed) ++refused;
    }
    best_parse = std::min(best_parse, millis_since(start));

    start = std::chrono::steady_clock::now();
    for (const std::string& s : corpus) {
      auto parsed = ps::parse_expression(s);
      // The checksum adds the generated sizes over every round, so the generated text counts as
      // used; refused expressions add nothing.
      if (parsed) checksum += ps::generate_source(parsed->expression).size();
    }
    best_both = std::min(best_both, millis_since(start));
  }
  std::printf(
      "python_syntax: %zu expressions, %zu bytes, parse %.1f ms, parse+generate %.1f ms "
      "(best of %d), %zu refused (checksum %zu)\n",
      corpus.size(), bytes, best_parse, best_both, rounds, refused, checksum);
  return 0;
}
