// Feeds arbitrary text to the catalog compiler as an authored catalog (editor
// analysis and a full compile with the catalog as source) and as a link
// unit. Every input must give a result or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalog_compiler/catalog_compiler.h"
#include "catalog_compiler/link_unit.h"
#include "catalog_compiler/source_analysis.h"
#include "common/json_writer.h"

namespace {

std::string request_for(std::string_view source) {
  dravo::json::Writer writer;
  writer.begin_object();
  writer.uint_field("schema_version", 1);
  writer.key("active_locales");
  writer.begin_array();
  writer.string("en");
  writer.string("fr");
  writer.end_array();
  writer.key("fallbacks");
  writer.raw(R"({"fr":["en"]})");
  writer.key("packages");
  writer.raw(R"([{"name":"app","source_locale":"en"}])");
  writer.key("catalogs");
  writer.begin_array();
  for (std::string_view locale : {"en", "fr"}) {
    writer.begin_object();
    writer.string_field("path", std::string("app/") + std::string(locale) + ".ftl");
    writer.string_field("package", "app");
    writer.string_field("layer", "base");
    writer.key("precedence");
    writer.uint(0);
    writer.string_field("locale", locale);
    writer.string_field("source", source);
    writer.end_object();
  }
  writer.end_array();
  writer.key("formats");
  writer.raw(R"({"number":{"plain":{}}})");
  writer.end_object();
  auto text = std::move(writer).finish();
  return text ? *text : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)dravo::i18n::analyze_source("fuzz.ftl", input);
  (void)dravo::i18n::read_link_unit(input);
  std::string request = request_for(input);
  if (!request.empty()) {
    dravo::i18n::CatalogCompiler compiler;
    auto unit = compiler.compile_link_unit(request);
    (void)compiler.compile(request);
    if (unit) (void)dravo::i18n::read_link_unit(*unit);
  }
  return 0;
}
