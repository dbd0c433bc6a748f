// Throughput of the template grammar over a generated template of about 1 MB,
// and over hostile inputs at two sizes (similar MB/s means linear time);
// or over the template in a file, a given number of times (for profilers and
// instruction counters, which want a fixed amount of work).
//
//   build/bench/bench/grammar_bench [megabytes]
//   build/bench/bench/grammar_bench --file page.html [parses]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "grammar/template_grammar.h"

namespace {

using dravo::grammar::Rule;
using dravo::grammar::TemplateGrammar;

// Appends the fixed pieces in cycle, one whole piece at a time, until the text reaches `target`,
// so the result can run past `target` by at most one piece, and a target of 0 gives an empty
// string.
std::string realistic_template(std::size_t target) {
  static const char* const kPieces[] = {
      "<!DOCTYPE html>\n",
      "<div class=\"card {{ cls }}\" id='c{{ i }}' data-x=plain #d-key=\"item.id\">\n",
      "  <h2 title=\"{{ item.title }}\">{{ item.title | upper }}</h2>\n",
      "  <p>Some ordinary paragraph text, with punctuation: a < b, c > d & e.</p>\n",
      "  {# a template comment that explains something #}\n",
      "  <ul>{{ [x for x in items if x.visible and x.name != '}}'] }}</ul>\n",
      "  <!-- an html comment -->\n",
      "  <script>const data = {a: 1, b: [1, 2, 3]}; if (a < b) { run(\"</div>\"); }</script>\n",
      "  <style>.card > h2 { color: red; }</style>\n",
      "  <d-raw>{{ not an expression }} <b>kept</b></d-raw>\n",
      "  <input type=\"text\" value=\"{{ value }}\" disabled />\n",
      "  <textarea name=t>{{ text }}</textarea><title>T {{ t }}</title>\n",
      "  {{ {'k': {'n': \"\"\"doc\"\"\"}}['k'] # trailing comment\n }}\n",
      "</div>\n",
  };
  std::string out;
  // The index wraps over all 14 pieces, so the doctype line and the closing div recur in every
  // cycle rather than once.
  for (std::size_t i = 0; out.size() < target; ++i) {
    out += kPieces[i % (sizeof(kPieces) / sizeof(kPieces[0]))];
  }
  return out;
}

// Appends whole copies only, so the length is the smallest multiple of the piece's size not below
// `target`: "<script>a" (9 bytes) with a target of 20 gives 27 bytes.
std::string repeated(const std::string& piece, std::size_t target) {
  std::string out;
  while (out.size() < target) out += piece;
  return out;
}

// Parses again and again until half a second has passed, with at least one run, and returns the
// mean time per parse; `*ok` holds the outcome of the last run only.
double seconds_per_parse(Rule start, const std::string& input, bool* ok) {
  int runs = 0;
  auto begin = std::chrono::steady_clock::now();
  double elapsed = 0;
  do {
    *ok = TemplateGrammar::parse(start, input).has_value();
    ++runs;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  } while (elapsed < 0.5);
  return elapsed / runs;
}

// Throughput is bytes over seconds in decimal megabytes, so a 1,000,000-byte input at 0.004 s per
// parse prints 250.00 MB/s.
void report(const char* name, const std::string& input) {
  bool ok = false;
  double seconds = seconds_per_parse(Rule::template_, input, &ok);
  std::printf("%-34s %8.2f MB  %8.2f MB/s  %s\n", name, input.size() / 1e6,
              input.size() / 1e6 / seconds, ok ? "accepted" : "rejected");
}

// Parses the file's text `parses` times, or for half a second when 0.
int report_file(const char* path, int parses) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string input = buffer.str();
  // A count of 0 or less, which also covers a missing or non-numeric argument read by atoi, falls
  // back to the timed report.
  if (parses <= 0) {
    report(path, input);
    return 0;
  }
  std::size_t nodes = 0;
  // Node counts are summed over every parse, and a failed parse adds 0, so a rejected file prints
  // 0 nodes.
  for (int i = 0; i < parses; ++i) {
    auto tree = TemplateGrammar::parse(Rule::template_, input);
    nodes += tree ? tree->node_count() : 0;
  }
  std::printf("%s: %d parses, %zu nodes\n", path, parses, nodes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The --file form needs a path after the flag; otherwise the first argument is read as a size in
  // megabytes.
  if (argc > 2 && std::strcmp(argv[1], "--file") == 0) {
    return report_file(argv[2], argc > 3 ? std::atoi(argv[3]) : 0);
  }
  double megabytes = argc > 1 ? std::atof(argv[1]) : 1.0;
  auto size = static_cast<std::size_t>(megabytes * 1e6);
  report("realistic template", realistic_template(size));
  // Each hostile input runs at a quarter of the size and at the full size; with the default 1.0
  // these are 250,000 and 1,000,000 bytes.
  for (std::size_t target : {size / 4, size}) {
    std::printf("-- hostile inputs, %.2f MB\n", target / 1e6);
    report("unterminated <script>", repeated("<script>a", target));
    report("<script> cut short by {#", repeated("<script>x<a b='{#'>", target));
    report("unterminated <d-raw>", repeated("<d-raw>a", target));
    report("comment without -->", repeated("<!-- >", target));
    // The wrapping braces and quote add a few bytes beyond `target` to these two inputs.
    report("escaped quotes in expression", "{{ \"" + repeated("\\\"", target) + " }}");
    report("long expression", "{{ " + repeated("a + (b * c) ", target) + "}}");
    report("plain text", repeated("text ", target));
  }
  return 0;
}
