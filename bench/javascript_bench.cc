// javascript_bench [-n REPEATS] FILE...: parses every file as a module and
// analyses its scopes, REPEATS times, and prints the throughput. Files that
// do not parse are counted and skipped.
//
// javascript_bench -s [-n REPEATS] FILE...: each line of the files is a
// browser snippet, analysed in statement mode REPEATS times, as the template
// pipeline analyses the snippets of a page; prints the time per snippet.
// With -f instead of -s, each whole file is one snippet.
//
// javascript_bench -p [-n REPEATS] FILE...: the parse and the scope analysis
// (as the browser analysis runs it) timed apart, best of REPEATS passes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "javascript/parser.h"
#include "javascript/scope.h"
#include "template/browser_source.h"

namespace js = dravo::javascript;

namespace {

int run_snippets(const std::vector<std::string>& files, bool by_line, int repeats) {
  std::vector<std::string> snippets;
  for (const std::string& text : files) {
    if (!by_line) {
      snippets.push_back(text);
      continue;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) snippets.push_back(line);
  }
  size_t failures = 0, references = 0;
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < repeats; ++r) {
    for (const std::string& snippet : snippets) {
      auto analysis = dravo::browser::analyze_browser_source(snippet, dravo::browser::BrowserMode::Statement);
      if (!analysis.ok) ++failures;
      references += analysis.references.size();
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  size_t calls = snippets.size() * static_cast<size_t>(repeats > 0 ? repeats : 1);
  std::printf("snippets=%zu repeats=%d failures=%zu references=%zu seconds=%.3f us/snippet=%.3f\n",
              snippets.size(), repeats, failures / (repeats ? repeats : 1), references / (repeats ? repeats : 1),
              seconds, seconds / static_cast<double>(calls) * 1e6);
  return 0;
}

// The best of `repeats` passes over all files, per phase.
int run_phases(const std::vector<std::string>& files, int repeats) {
  using Clock = std::chrono::steady_clock;
  double best_parse = 1e30, best_scopes = 1e30;
  size_t unresolved = 0;
  for (int r = 0; r < repeats; ++r) {
    double parse = 0, scopes = 0;
    unresolved = 0;
    for (const std::string& source : files) {
      auto start = Clock::now();
      auto parsed = js::parse_module(source);
      auto parsed_at = Clock::now();
      parse += std::chrono::duration<double>(parsed_at - start).count();
      if (!parsed) continue;
      auto analysis = js::analyze_scopes(parsed->program(),
                                         {.node_lookups = false, .scope_lists = false, .arena = &parsed->arena()});
      scopes += std::chrono::duration<double>(Clock::now() - parsed_at).count();
      if (analysis) unresolved += analysis->unresolved_references().size();
    }
    best_parse = std::min(best_parse, parse);
    best_scopes = std::min(best_scopes, scopes);
  }
  std::printf("files=%zu unresolved=%zu parse_ms=%.3f scopes_ms=%.3f\n", files.size(), unresolved,
              best_parse * 1e3, best_scopes * 1e3);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = 5;
  bool snippets = false;
  bool by_line = true;
  bool phases = false;
  std::vector<std::string> sources;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-n" && i + 1 < argc) {
      repeats = std::atoi(argv[++i]);
      continue;
    }
    if (arg == "-p") {
      phases = true;
      continue;
    }
    if (arg == "-s" || arg == "-f") {
      snippets = true;
      by_line = arg == "-s";
      continue;
    }
    std::ifstream file(arg, std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    sources.push_back(buffer.str());
  }
  if (snippets) return run_snippets(sources, by_line, repeats);
  if (phases) return run_phases(sources, repeats);
  size_t bytes = 0, failures = 0, unresolved = 0;
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < repeats; ++r) {
    for (const std::string& source : sources) {
      auto parsed = js::parse_module(source);
      if (!parsed) {
        ++failures;
        continue;
      }
      auto scopes = js::analyze_scopes(parsed->program());
      if (scopes) unresolved += scopes->unresolved_references().size();
      bytes += source.size();
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("files=%zu repeats=%d bytes=%zu failures=%zu unresolved=%zu seconds=%.3f MB/s=%.1f\n",
              sources.size(), repeats, bytes / (repeats ? repeats : 1), failures / (repeats ? repeats : 1),
              unresolved / (repeats ? repeats : 1), seconds, bytes / seconds / 1e6);
  return 0;
}
