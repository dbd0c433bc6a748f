// Compiles a generated project (one package, a source locale and two
// translations, messages with variables, plural selects, references and a
// private term) cold, then again on the same compiler, where every catalog
// is reused from the cache, then alternately with and without one changed
// translation, where one catalog is parsed again and one locale relinked.
//
//   build/bench/bench/catalog_compiler_bench [messages] [changed rounds] [--changed-only] [--source]
//
// With --changed-only, no first compiles run beside the changed ones, so a
// profile of the run shows the changed recompiles alone. With --source, the
// change is in the source catalog, which every locale reads.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalog_compiler/catalog_compiler.h"
#include "common/json_writer.h"

namespace {

// Only the source locale declares the parameters.
std::string catalog_source(int messages, const char* greeting, bool declare) {
  std::string source = "-brand = Dravo\n";
  for (int i = 0; i < messages; ++i) {
    std::string id = "m" + std::to_string(i);
    if (declare) source += "# @param {str} $name\n# @param {int} $n\n";
    source += id + " = " + greeting + " { $name }, { -brand } { $n ->\n    [0] none\n";
    source += "    [one] one\n   *[other] { NUMBER($n, profile: \"plain\") }\n}\n";
    source += "    .title = Title " + std::to_string(i) + "\n";
  }
  return source;
}

// With `edited`, the first greeting of one catalog carries one more letter:
// of the translation de, or of `edited_locale`.
std::string request(int messages, bool edited = false, std::string_view edited_locale = "de") {
  dravo::json::Writer w;
  w.begin_object();
  w.uint_field("schema_version", 1);
  w.key("active_locales");
  w.raw(R"(["de","en","fr"])");
  w.key("packages");
  w.raw(R"([{"name":"app","source_locale":"en"}])");
  w.key("catalogs");
  w.begin_array();
  for (auto [locale, greeting] : {std::pair{"en", "Hello"}, {"de", "Hallo"}, {"fr", "Salut"}}) {
    w.begin_object();
    w.string_field("path", std::string("app/") + locale + ".ftl");
    w.string_field("package", "app");
    w.string_field("layer", "base");
    w.key("precedence");
    w.uint(0);
    w.string_field("locale", locale);
    std::string source = catalog_source(messages, greeting, greeting[0] == 'H' && greeting[1] == 'e');
    if (edited && locale == edited_locale)
      source.replace(source.find(greeting), 5, std::string(greeting) + "!");
    w.string_field("source", source);
    w.end_object();
  }
  w.end_array();
  w.key("formats");
  w.raw(R"({"number":{"plain":{}}})");
  w.end_object();
  return *std::move(w).finish();
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int messages = argc > 1 ? std::atoi(argv[1]) : 300;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 0;
  bool changed_only = false, source = false;
  for (int i = 3; i < argc; ++i) {
    changed_only = changed_only || std::string_view(argv[i]) == "--changed-only";
    source = source || std::string_view(argv[i]) == "--source";
  }
  const std::string text = request(messages);
  const std::string edited = request(messages, true, source ? "en" : "de");
  dravo::i18n::CatalogCompiler compiler;
  for (const char* label : {"cold", "cached"}) {
    auto start = std::chrono::steady_clock::now();
    auto compiled = compiler.compile(text);
    double elapsed = seconds_since(start);
    if (!compiled) {
      std::fprintf(stderr, "compile failed: %s\n", compiled.error().message.c_str());
      return 1;
    }
    std::printf("%-6s %d messages x 3 locales: %.3f s, %zu bytes\n", label, messages, elapsed,
                compiled->artifact_json.size());
  }
  if (rounds <= 0) return 0;
  // Best times, beside a first compile's best on new compilers in the same
  // run: the machine may be busy.
  double changed = 1e9, first = 1e9;
  for (int round = 0; round < rounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    if (auto compiled = compiler.compile(round % 2 == 0 ? edited : text); !compiled) {
      std::fprintf(stderr, "compile failed: %s\n", compiled.error().message.c_str());
      return 1;
    }
    changed = std::min(changed, seconds_since(start));
    if (round % 4 == 0 && !changed_only) {
      dravo::i18n::CatalogCompiler fresh;
      start = std::chrono::steady_clock::now();
      (void)fresh.compile(text);
      first = std::min(first, seconds_since(start));
    }
  }
  if (changed_only) {
    std::printf("changed %d messages x 3 locales: %.3f s\n", messages, changed);
    return 0;
  }
  std::printf("changed %d messages x 3 locales: %.3f s, first compile %.3f s (%.2fx)\n", messages,
              changed, first, first / changed);
  return 0;
}
