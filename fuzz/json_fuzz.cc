// Fuzzes the JSON pull reader through its three users' paths: a generic
// skim of any value, the strict profile-registry reader, and the writer.
// Properties checked beyond "no crash, no hang":
//   - a registry that reads is written canonically, and that text reads back
//     to an equal registry and is written to the same bytes;
//   - every error message carries a position suffix;
//   - a string read back from the writer's output equals the original.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/json_reader.h"
#include "common/json_writer.h"
#include "common/quote_text.h"
#include "locale/format_registry.h"
#include "locale/format_registry_validation.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void check_positioned(const dravo::json::Error& error) {
  check(error.line > 0);
  check(error.message().find(" at line ") != std::string::npos);
}

void skim(std::string_view text) {
  dravo::json::Reader reader(text);
  auto status = reader.skip_value();
  if (status) status = reader.finish();
  if (!status) check_positioned(status.error());
}

void registry_round_trip(std::string_view text) {
  using namespace dravo::i18n;
  dravo::json::Reader reader(text);
  auto registry = deserialize_format_registry_spec(reader);
  if (!registry) {
    check_positioned(registry.error());
    return;
  }
  auto canonical = format_registry_to_json(*registry);
  check(canonical.has_value());
  dravo::json::Reader again(*canonical);
  auto reread = deserialize_format_registry_spec(again);
  check(reread.has_value() && again.finish().has_value());
  check(*reread == *registry);
  check(format_registry_to_json(*reread).value() == *canonical);
  (void)validate_format_registry(std::move(*registry));
}

void string_round_trip(std::string_view text) {
  std::string json;
  if (!dravo::json::write_json_string(json, text)) return;  // not UTF-8
  dravo::json::Reader reader(json);
  auto back = reader.read_string("a string");
  check(back.has_value() && *back == text);
  (void)dravo::quote_text(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  skim(text);
  registry_round_trip(text);
  string_round_trip(text);
  return 0;
}
