// Typed records over the JSON pull reader.
//
// A record (a struct with named fields) is read from either of two JSON
// forms: an object whose keys are the field names, in any order, or an
// array of the field values in declaration order. RecordReader walks either
// form and says which field's value comes next; the caller reads that value
// with the Reader. It reports the fixed message family of the typed readers:
//   unknown field `x`, expected one of `a`, `b`, `c`  (or: there are no fields)
//   duplicate field `x`
//   missing field `x`
//   invalid length 1, expected struct X with 2 elements
//   invalid type: null, expected struct X
//   trailing characters                (an array with more values than fields)
//
//   DRAVO_JSON_TRY(read_record(reader, kDateProfileSpec, [&](size_t field) -> Status {
//     return field == 0 ? read_length(reader, profile.length)
//                       : read_input(reader, profile.input);
//   }));
#ifndef DRAVO_COMMON_JSON_RECORD_H_
#define DRAVO_COMMON_JSON_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/json_reader.h"

namespace dravo::json {

enum class Presence {
  kRequired,  // must appear in both forms
  kOptional,  // may be left out of the object form; the array form holds it
  kDefault,   // may be left out of both forms (trailing in the array form)
};

struct FieldSpec {
  std::string_view name;
  Presence presence;
};

enum class UnknownKeys { kReject, kSkip };

struct RecordSpec {
  std::string_view type_text;      // "struct DateProfile"
  std::string_view sequence_text;  // "struct DateProfile with 2 elements"
  std::span<const FieldSpec> fields;  // at most 64
  UnknownKeys unknown_keys;
};

class RecordReader {
 public:
  static constexpr size_t kEnd = SIZE_MAX;

  RecordReader(Reader& reader, const RecordSpec& spec) : reader_(reader), spec_(spec) {}

  // Consumes "{" or "["; any other value is an invalid type.
  Status begin();
  // The index of the field whose value the caller must read now, or kEnd
  // once the record's closing bracket has been read and checked.
  Result<size_t> next();
  // Whether the field appeared (after kEnd: whether it was given at all).
  bool has(size_t field) const { return (seen_ >> field) & 1; }

 private:
  Result<size_t> next_in_object();
  Result<size_t> next_in_array();

  Reader& reader_;
  const RecordSpec& spec_;
  bool array_form_ = false;
  size_t count_ = 0;  // values read in array form
  uint64_t seen_ = 0;
  std::string key_;
};

// Reads one record, calling read_field(index) for each field as it comes;
// read_field reads that field's value and returns a Status.
template <typename ReadField>
Status read_record(Reader& reader, const RecordSpec& spec, ReadField&& read_field) {
  RecordReader record(reader, spec);
  DRAVO_JSON_TRY(record.begin());
  while (true) {
    auto field = record.next();
    if (!field) return std::unexpected(std::move(field.error()));
    if (*field == RecordReader::kEnd) return {};
    DRAVO_JSON_TRY(read_field(*field));
  }
}

// Reads an enumerated value: a JSON string equal to one of `variants`, or
// the one-key object {"variant":null}. Returns the variant's index.
Result<size_t> read_unit_variant(Reader& reader, std::span<const std::string_view> variants);

}  // namespace dravo::json

#endif  // DRAVO_COMMON_JSON_RECORD_H_
