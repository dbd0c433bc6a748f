/*
 * Walks a record in either JSON form for its caller, one field index at a time, and reads unit
 * variants by name. RecordReader::begin peeks to choose the form and must run before next. next
 * then dispatches to the object walk or the array walk, and each ends by consuming the closing
 * bracket and returning kEnd. Both walks mark fields in the seen_ bit set, which drives the
 * duplicate check, the missing-field check after the object closes, and has() for callers.
 */
#include "common/json_record.h"

#include "common/panic.h"

namespace dravo::json {
namespace {

// Index of `name` among the fields or variants, or kEnd.
size_t find_name(std::span<const std::string_view> names, std::string_view name) {
  // Linear search that returns the first match; kEnd is SIZE_MAX, so it can never be a real index.
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return RecordReader::kEnd;
}

}  // namespace

Status RecordReader::begin() {
  // Each field owns one bit of the 64-bit seen_, and next_in_object's name buffer has 64 slots.
  DRAVO_CHECK(spec_.fields.size() <= 64);  // the width of seen_
  const Next next = reader_.peek();
  if (next == Next::kArray) {
    array_form_ = true;
    return reader_.begin_array(spec_.type_text);
  }
  // Anything but an array goes here; begin_object reports null or a string as an invalid type,
  // expected type_text.
  return reader_.begin_object(spec_.type_text);
}

Result<size_t> RecordReader::next() {
  return array_form_ ? next_in_array() : next_in_object();
}

Result<size_t> RecordReader::next_in_object() {
  while (true) {
    auto more = reader_.next_key(key_);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    size_t field = kEnd;
    // The scan does not stop at a match, so if a spec named a field twice the last index would
    // win.
    for (size_t i = 0; i < spec_.fields.size(); ++i) {
      if (spec_.fields[i].name == key_) field = i;
    }
    if (field == kEnd) {
      // A skipped value is consumed before the loop reads the next key, so the caller never sees
      // the unknown key.
      if (spec_.unknown_keys == UnknownKeys::kSkip) {
        DRAVO_JSON_TRY(reader_.skip_value());
        continue;
      }
      std::string_view names[64];
      for (size_t i = 0; i < spec_.fields.size(); ++i) names[i] = spec_.fields[i].name;
      return std::unexpected(reader_.key_error(
          unknown_field(key_, std::span(names, spec_.fields.size()))));
    }
    // The bit is tested before it is set, so the second "x" in {"x":1,"x":2} fails at its closing
    // quote, column 10.
    if (has(field)) return std::unexpected(reader_.key_error(duplicate_field(key_)));
    seen_ |= uint64_t{1} << field;
    return field;
  }
  // Required fields are checked only after the brace is consumed, so missing_field points at the
  // brace; optional and defaulted fields may be absent.
  DRAVO_JSON_TRY(reader_.end_object());
  for (size_t i = 0; i < spec_.fields.size(); ++i) {
    if (spec_.fields[i].presence == Presence::kRequired && !has(i)) {
      return std::unexpected(reader_.error(missing_field(spec_.fields[i].name)));
    }
  }
  return kEnd;
}

Result<size_t> RecordReader::next_in_array() {
  if (count_ < spec_.fields.size()) {
    auto more = reader_.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (*more) {
      // The index is returned before the increment, so values map to fields in declaration order.
      seen_ |= uint64_t{1} << count_;
      return count_++;
    }
    // The array ended early: only trailing defaulted fields may be left out.
    for (size_t i = count_; i < spec_.fields.size(); ++i) {
      if (spec_.fields[i].presence != Presence::kDefault) {
        // end_array runs first so the error lands on the closing bracket. The reported length is
        // the index of the first non-defaulted field left out: [1] against x, y gives 1, and []
        // gives 0.
        DRAVO_JSON_TRY(reader_.end_array());
        return std::unexpected(reader_.error(invalid_length(i, spec_.sequence_text)));
      }
    }
  }
  // Reached once every field has a value or only defaulted fields remain; extra values make
  // end_array fail with trailing characters.
  DRAVO_JSON_TRY(reader_.end_array());
  return kEnd;
}

Result<size_t> read_unit_variant(Reader& reader, std::span<const std::string_view> variants) {
  const auto variant_index = [&](const std::string& name) -> Result<size_t> {
    const size_t index = find_name(variants, name);
    // The error lands on the last character read, the name's closing quote, e.g. column 17 for
    // "pink" in {"x":1,"z":"pink"}.
    if (index == RecordReader::kEnd) return std::unexpected(reader.error(unknown_variant(name, variants)));
    return index;
  };
  std::string name;
  switch (reader.peek()) {
    case Next::kString: {
      DRAVO_JSON_TRY(reader.read_string(name, "variant identifier"));
      return variant_index(name);
    }
    case Next::kObject: {
      // {"variant": null}
      DRAVO_JSON_TRY(reader.begin_object("enum"));
      // invalid_type describes a non-string key, e.g. integer `1`; a closing brace is no value at
      // all, so {} gives "expected value".
      if (reader.peek() != Next::kString) return std::unexpected(reader.invalid_type("variant identifier"));
      DRAVO_JSON_TRY(reader.read_string(name, "variant identifier"));
      auto index = variant_index(name);
      if (!index) return index;
      // After the key come the colon, a null value and the closing brace; end_single_key_object
      // refuses a second key.
      DRAVO_JSON_TRY(reader.read_colon());
      DRAVO_JSON_TRY(reader.read_null("unit"));
      DRAVO_JSON_TRY(reader.end_single_key_object());
      return index;
    }
    case Next::kEnd:
      return std::unexpected(reader.peek_error("EOF while parsing a value"));
    // Null, booleans, numbers and arrays are not variant forms and are reported at the character
    // where they start.
    default:
      return std::unexpected(reader.peek_error("expected value"));
  }
}

}  // namespace dravo::json
