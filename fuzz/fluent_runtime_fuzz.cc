// Formats every message and attribute of an arbitrary Fluent resource with
// the message runtime (functions, references, selects, cycles, limits), and
// feeds the same bytes to TextCatalog and to the readers of message
// arguments and compile results.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalog/catalog_runtime.h"
#include "catalog/message_functions.h"
#include "catalog/message_resolution.h"
#include "catalog/text_catalog.h"
#include "fluent/parser.h"
#include "fluent_runtime/bundle.h"

using dravo::fluent_runtime::Value;

// The input is parsed twice: once to fill the bundle and once to list message ids; each id is then
// looked up in the bundle, so only the definition the bundle kept gets formatted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  dravo::fluent_runtime::Bundle bundle("en");
  // The parity of the size switches isolation on or off, so inputs exercise both settings.
  bundle.set_use_isolating(size % 2 == 0);
  bundle.add_function("DRAVO_TEXT", dravo::i18n::dravo_text_function);
  bundle.add_function("SLOT", dravo::i18n::slot_function);
  // Only the decimal text "1" maps to one; every other number maps to other.
  bundle.set_plural_category([](std::string_view decimal) -> std::optional<std::string> {
    return decimal == "1" ? "one" : "other";
  });
  bundle.add_resource(dravo::fluent::parse_resource(input).resource);
  // $x and $n resolve, and n = 1 takes the "one" branch of plural selects.
  const dravo::fluent_runtime::Arguments args = {{"x", Value::text("x")}, {"n", Value::number(1)}};
  auto parsed = dravo::fluent::parse_resource(input);
  for (const auto& entry : parsed.resource.body) {
    const auto* message = std::get_if<dravo::fluent::Message>(&entry);
    if (!message) continue;
    const auto* own = bundle.get_message(message->id.name.text());
    if (!own) continue;
    // Errors are collected fresh for each message and are never checked.
    std::vector<dravo::fluent_runtime::FormatError> errors;
    if (own->value) bundle.format_pattern(*own->value, args, errors);
    for (const auto& attribute : own->attributes) bundle.format_pattern(attribute.value, args, errors);
  }

  // If create fails, nothing is formatted; otherwise each entry's value and every attribute are
  // formatted and the results discarded.
  if (auto catalog = dravo::i18n::TextCatalog::create("en", input, "fuzz")) {
    for (const auto& [id, entry] : catalog->entries()) {
      (void)catalog->format(id, std::nullopt);
      for (const auto& name : entry.attributes) (void)catalog->format(id, name);
    }
  }
  (void)dravo::i18n::parse_message_args(input);
  (void)dravo::i18n::load_compiled_artifact(input);
  return 0;
}
