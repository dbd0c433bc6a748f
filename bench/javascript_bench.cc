// javascript_bench [-n REPEATS] FILE...: parses every file as a module and
// analyses its scopes, REPEATS times, and prints the throughput. Files that
// do not parse are counted and skipped.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "javascript/parser.h"
#include "javascript/scope.h"

namespace js = dravo::javascript;

int main(int argc, char** argv) {
  int repeats = 5;
  std::vector<std::string> sources;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-n" && i + 1 < argc) {
      repeats = std::atoi(argv[++i]);
      continue;
    }
    std::ifstream file(arg, std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    sources.push_back(buffer.str());
  }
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
