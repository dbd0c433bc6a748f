// Formats every message value and attribute of Fluent sources, one JSON line
// per source.
//
//   fluent_format --batch < frames   each source framed as its decimal byte
//                                    length, a line feed, then the bytes
//
// A line is {"id": {"text": "...", "errors": N}, "id.attr": {...}} in source
// order, formatted without isolation and with the arguments $x = "X" (text)
// and $n = 3 (number).
#include <iostream>
#include <iterator>
#include <string>
#include <variant>

#include "common/json_writer.h"
#include "fluent/parser.h"
#include "fluent_runtime/bundle.h"

namespace {

using namespace dravo;

void write_result(json::Writer& out, std::string_view key, const fluent_runtime::Bundle& bundle,
                  const fluent::Pattern& pattern) {
  static const fluent_runtime::Arguments kArguments = {
      {"x", fluent_runtime::Value::text("X")}, {"n", fluent_runtime::Value::number(3)}};
  std::vector<fluent_runtime::FormatError> errors;
  std::string text = bundle.format_pattern(pattern, kArguments, errors);
  out.key(key);
  out.begin_object();
  out.string_field("text", text);
  out.uint_field("errors", errors.size());
  out.end_object();
}

std::string format_source(const std::string& source) {
  fluent_runtime::Bundle bundle("en");
  bundle.set_use_isolating(false);
  bundle.set_plural_category([](std::string_view decimal) -> std::optional<std::string> {
    return decimal == "1" ? "one" : "other";
  });
  bundle.add_resource(fluent::parse_resource(source).resource);
  json::Writer out;
  out.begin_object();
  for (const fluent::Entry& entry : fluent::parse_resource(source).resource.body) {
    const auto* parsed = std::get_if<fluent::Message>(&entry);
    if (!parsed) continue;
    const std::string id(parsed->id.name.text());
    const fluent::Message* message = bundle.get_message(id);
    if (!message || message->span.start != parsed->span.start) continue;  // a repeat
    if (message->value) write_result(out, id, bundle, *message->value);
    for (const fluent::Attribute& attribute : message->attributes) {
      write_result(out, id + "." + std::string(attribute.id.name.text()), bundle, attribute.value);
    }
  }
  out.end_object();
  return std::move(out).finish().value_or("{}");
}

}  // namespace

int main(int argc, char** argv) {
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  if (argc < 2 || std::string(argv[1]) != "--batch") {
    std::cout << format_source(input) << "\n";
    return 0;
  }
  size_t at = 0;
  while (at < input.size()) {
    size_t newline = input.find('\n', at);
    if (newline == std::string::npos) return 1;
    size_t length = std::stoul(input.substr(at, newline - at));
    std::cout << format_source(input.substr(newline + 1, length)) << "\n";
    at = newline + 1 + length;
  }
  return 0;
}
