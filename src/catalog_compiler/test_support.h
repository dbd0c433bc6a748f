// What the catalog compiler's tests share: dice for the seeded generators of
// requests, Fluent text as a JSON string for the requests they write, and a
// compile's text as two compiles that must agree compare it.
#ifndef DRAVO_CATALOG_COMPILER_TEST_SUPPORT_H_
#define DRAVO_CATALOG_COMPILER_TEST_SUPPORT_H_

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "catalog_compiler/catalog_compiler.h"

namespace dravo::i18n::testing_support {

class Dice {
 public:
  explicit Dice(uint64_t seed) : rng_(seed) {}
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  std::mt19937_64& rng() { return rng_; }

 private:
  std::mt19937_64 rng_;
};

// `text` as a JSON string, for texts of words, quotes, backslashes and
// line breaks.
inline std::string json_text(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out + "\"";
}

// The compile result without its statistics (which count what a kept
// compiler reused), or the error's code and text.
inline std::string compiled_without_stats(CatalogCompiler& compiler, const std::string& request) {
  auto compiled = compiler.compile(request);
  if (!compiled) return std::string(compiled.error().code) + ": " + compiled.error().message;
  std::string text = compiled->artifact_json;
  size_t begin = text.find(",\"stats\":{");
  if (begin == std::string::npos) return text;
  return text.erase(begin, text.find('}', begin) + 1 - begin);
}

}  // namespace dravo::i18n::testing_support

#endif  // DRAVO_CATALOG_COMPILER_TEST_SUPPORT_H_
