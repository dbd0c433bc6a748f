/*
 * Serializes I18nError records to diagnostic JSON. i18n_error_diagnostic_json writes each field
 * through a json::Writer, with optional_uint_field handling the optional sizes and
 * write_related_locations_json the related array. If the writer fails, it builds a minimal record
 * by hand from the message alone, first cleaned by valid_utf8.
 */
#include "locale/i18n_error.h"

#include "common/json_utf8.h"

namespace dravo::i18n {
namespace {

void optional_uint_field(json::Writer& writer, std::string_view name, std::optional<size_t> value) {
  writer.key(name);
  // An absent value still writes its key as null, so every record carries the same set of keys.
  if (value) {
    writer.uint(*value);
  } else {
    writer.null();
  }
}

// The text with every byte that is not part of valid UTF-8 replaced by
// U+FFFD, so that it can always be written as a JSON string.
std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const json::DecodedChar d = json::decode_utf8(text, pos);
    // A zero length marks a byte that cannot be decoded; exactly one byte is replaced and decoding
    // resumes at the next byte, so each failing byte becomes its own U+FFFD.
    if (d.length == 0) {
      json::append_utf8(out, 0xFFFD);
      ++pos;
    } else {
      out.append(text.substr(pos, d.length));
      pos += d.length;
    }
  }
  return out;
}

}  // namespace

void write_related_locations_json(json::Writer& writer, const std::vector<RelatedLocation>& related) {
  writer.key("related");
  writer.begin_array();
  for (const RelatedLocation& location : related) {
    writer.begin_object();
    writer.string_field("message", location.message);
    writer.string_field("path", location.path);
    writer.uint_field("start", location.start);
    writer.uint_field("end", location.end);
    writer.uint_field("line", location.line);
    writer.uint_field("column", location.column);
    writer.end_object();
  }
  writer.end_array();
}

std::string i18n_error_diagnostic_json(const I18nError& error) {
  json::Writer writer;
  writer.begin_object();
  writer.string_field("code", error.code);
  writer.string_field("message", error.message);
  writer.optional_string_field("path", error.path);
  optional_uint_field(writer, "start", error.start);
  optional_uint_field(writer, "end", error.end);
  optional_uint_field(writer, "line", error.line);
  optional_uint_field(writer, "column", error.column);
  writer.optional_string_field("message_id", error.message_id);
  write_related_locations_json(writer, error.related);
  writer.end_object();
  auto text = std::move(writer).finish();
  if (text) return std::move(*text);
  // The fallback drops the path, locations, message id and related entries and replaces the code,
  // keeping only the message; only text already passed through valid_utf8 is escaped into it.
  std::string fallback = R"({"code":"I18N_INTERNAL_JSON","message":)";
  json::write_json_string(fallback, valid_utf8(error.message));
  fallback.push_back('}');
  return fallback;
}

I18nError internal_json_error(const json::Error& error) {
  return i18n_error("I18N_INTERNAL_JSON", error.message());
}

}  // namespace dravo::i18n
