// Loads a compiled catalog and formats its messages.
//
//   catalog_runtime_bench
//
// Times (best of several rounds):
//   load        load_compiled_artifact of a catalog of 2000 generated
//               messages (reading, revision, manifest and bundle checks);
//   text        resolve_message of a message with one DRAVO_TEXT argument;
//   plural      resolve_message of a plural select with an exact key and NUMBER;
//   rich        resolve_rich_json of a message with two Slots.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "catalog/catalog_runtime.h"
#include "catalog/catalog_test_support.h"
#include "catalog/message_resolution.h"
#include "catalog/rich_resolution.h"

namespace {

using namespace dravo::i18n;

constexpr int kMessages = 2000;

std::string internal_id(int n) {
  std::string digits = std::to_string(n);
  return "dravo-" + std::string(20 - digits.size(), '0') + digits;
}

std::string catalog_text() {
  CompileResult result;
  result.formats.number["plain"] = {};
  std::string& text = result.artifacts["en"];
  for (int i = 0; i < kMessages; ++i) {
    const std::string id = internal_id(i);
    switch (i % 3) {
      case 0:
        text += id + " = Hello, { DRAVO_TEXT($name) }, welcome back!\n";
        result.manifest["en"]["m" + std::to_string(i)] = testing::entry_for("en", id, {{"name", "str"}});
        break;
      case 1:
        text += id + " = { DRAVO_PLURAL($n, exact: \"0:exact-z\") ->\n    [exact-z] nothing\n"
                     "    [one] one file\n   *[other] { NUMBER($n, profile: \"plain\") } files\n}\n";
        result.manifest["en"]["m" + std::to_string(i)] = testing::entry_for("en", id, {{"n", "int"}});
        break;
      default:
        text += id + " = Read { SLOT($a) } and then { SLOT($b) }.\n";
        result.manifest["en"]["m" + std::to_string(i)] =
            testing::entry_for("en", id, {{"a", "Slot"}, {"b", "Slot"}});
    }
  }
  return testing::sealed_text(std::move(result));
}

// Best time of one call, in microseconds.
double best(const std::function<void()>& call, int repeat) {
  double fastest = 1e30;
  for (int round = 0; round < 10; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeat; ++i) call();
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    fastest = std::min(fastest, took.count() / repeat);
  }
  return fastest;
}

}  // namespace

int main() {
  const std::string text = catalog_text();
  size_t sink = 0;
  const double load = best([&] { sink += load_compiled_artifact(text)->bundles.size(); }, 1);
  const CatalogRuntime runtime = *load_compiled_artifact(text);
  const double plain = best([&] {
    sink += resolve_message(runtime, "en", "m0", R"({"name":["str","Ann"]})", std::nullopt)->text.size();
  }, 2000);
  const double plural = best([&] {
    sink += resolve_message(runtime, "en", "m1", R"({"n":["int","12345"]})", std::nullopt)->text.size();
  }, 2000);
  const double rich = best([&] {
    sink += resolve_rich_json(runtime, "en", "m2", "{}", R"(["a","b"])", std::nullopt)->size();
  }, 2000);
  std::printf("load %d messages (%zu bytes): %10.1f us\n", kMessages, text.size(), load);
  std::printf("text                          : %10.2f us\n", plain);
  std::printf("plural with NUMBER            : %10.2f us\n", plural);
  std::printf("rich with two Slots           : %10.2f us\n", rich);
  return sink == 0;
}
