// Sandboxes a corpus of template expressions.
//
//   sandbox_bench [expressions.txt [passes [only]]]
//
// The corpus is one expression per line (the built-in one without an
// argument: typical template expressions, from names to comprehensions and
// f-strings). Prints, for the parse-and-rewrite step alone (with records),
// for the analysis that the template parser runs on every expression (the
// records without a rewrite) and for the full rewrite to source text, the
// best time of several rounds
// over the whole corpus (passes over it per round, 200 by default), per
// expression and per byte; with `only` set to "source", only the full
// rewrite runs (for profiling it alone), with "analysis" only the analysis. bench/compare.py runs this beside the module's
// safe_eval on the same corpus.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/transform.h"

namespace {

const char* const kCorpus[] = {
    "user.name",
    "items[0]",
    "count + 1",
    "user.profile.avatar_url or default_avatar",
    "format_date(post.created_at, 'short')",
    "f'{user.first_name} {user.last_name}'",
    "f'Total: {total:.2f} {currency!s}'",
    "'active' if item.id == selected_id else ''",
    "[tag.name for tag in post.tags if tag.visible]",
    "{k: v for k, v in attrs.items() if v is not None}",
    "sum(line.price * line.quantity for line in cart.lines)",
    "items[start:end:step]",
    "(total := price * quantity) > limit",
    "lambda row: row.score * weight",
    "sorted(users, key=lambda u: (u.last_name, u.first_name))[:10]",
    "t'Hello {name!r:>10}'",
    "not (is_admin and request.user.is_staff) or settings.DEBUG",
    "{'class': css_classes, **extra_attrs}",
    "len(comments) > 0 and comments[-1].author == current_user",
    "url_for('post_detail', slug=post.slug, page=page + 1)",
    "data['results'][0]['geometry']['location']['lat']",
    "f'{n} item' + ('s' if n != 1 else '')",
    "max(0, min(100, progress * 100 // total))",
    "[(i, row) for i, row in enumerate(table) if i % 2 == 0]",
    "call_me(*args, **kwargs)",
    "(a, b, c)\n  # a comment on its own line\n",
};

std::vector<std::string> load(int argc, char** argv) {
  std::vector<std::string> corpus;
  if (argc > 1) {
    std::ifstream in(argv[1]);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) corpus.push_back(line);
    }
  } else {
    corpus.assign(std::begin(kCorpus), std::end(kCorpus));
  }
  return corpus;
}

template <typename F>
double best_seconds(F&& run, int rounds) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> corpus = load(argc, argv);
  size_t bytes = 0, failures = 0;
  for (const std::string& e : corpus) {
    bytes += e.size();
    if (!dravo::sandbox::sandbox_source(e)) ++failures;
  }
  const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;  // per round
  const bool source_only = argc > 3 && std::string_view(argv[3]) == "source";
  const bool analysis_only = argc > 3 && std::string_view(argv[3]) == "analysis";
  size_t sink = 0;
  const double n = static_cast<double>(corpus.size()) * passes;
  const double b = static_cast<double>(bytes) * passes;
  auto analyse = [&] {
    for (int i = 0; i < passes; ++i) {
      for (const std::string& e : corpus) {
        auto out = dravo::sandbox::analyze_expression(e);
        sink += out ? out->variable_references.size() : 1;
      }
    }
  };
  if (analysis_only) {
    const double analysis = best_seconds(analyse, 10);
    std::printf("analyze_expression:   %8.2f us/expression  %7.1f MB/s\n", analysis / n * 1e6,
                b / analysis / 1e6);
    return sink == 0 ? 1 : 0;
  }
  // The full rewrite as the module's safe_eval runs it: into one buffer.
  std::string text;
  const double full = best_seconds(
      [&] {
        for (int i = 0; i < passes; ++i) {
          for (const std::string& e : corpus) {
            sink += dravo::sandbox::write_sandbox_source(e, text) ? text.size() : 1;
          }
        }
      },
      10);
  std::printf("corpus: %zu expressions, %zu bytes, %zu refused\n", corpus.size(), bytes,
              failures);
  if (source_only) {
    std::printf("sandbox_source:       %8.2f us/expression  %7.1f MB/s\n", full / n * 1e6,
                b / full / 1e6);
    return sink == 0 ? 1 : 0;
  }
  const double transform = best_seconds(
      [&] {
        for (int i = 0; i < passes; ++i) {
          for (const std::string& e : corpus) {
            auto out = dravo::sandbox::transform_expression(e);
            sink += out ? out->variable_references.size() : 1;
          }
        }
      },
      10);
  const double analysis = best_seconds(analyse, 10);
  std::printf("transform_expression: %8.2f us/expression  %7.1f MB/s\n", transform / n * 1e6,
              b / transform / 1e6);
  std::printf("analyze_expression:   %8.2f us/expression  %7.1f MB/s\n", analysis / n * 1e6,
              b / analysis / 1e6);
  std::printf("sandbox_source:       %8.2f us/expression  %7.1f MB/s\n", full / n * 1e6,
              b / full / 1e6);
  return sink == 0 ? 1 : 0;
}
