// Message arguments in their everyday form, read without the general JSON
// reader: the per-call cost of format is mostly this read.
//
//   {"name": {"type": "str", "value": "Ann"}, "n": ["int", "5"]}
//
// read_plain_message_args takes only texts whose meaning is certain: an
// object of distinct names, each argument an object with exactly "type" and
// "value" (in either order) or a two-string array, every string free of
// escapes, control characters and bytes outside ASCII in names and types,
// values in valid UTF-8. It answers nothing for every other text, which the
// general reader (parse_message_args) then reads, with its errors; so both
// readers give the same arguments for every text this one takes.
#ifndef DRAVO_CATALOG_PLAIN_MESSAGE_ARGS_H_
#define DRAVO_CATALOG_PLAIN_MESSAGE_ARGS_H_

#include <optional>
#include <string_view>
#include <vector>

namespace dravo::i18n {

// One argument; the views point into the text that was read.
struct PlainArg {
  std::string_view name;
  std::string_view type;
  std::string_view value;
};

// The arguments sorted by name, or nothing (see above).
std::optional<std::vector<PlainArg>> read_plain_message_args(std::string_view text);

// A JSON array of strings under the same rules (strings in valid UTF-8,
// without escapes or control characters), as a set: sorted, each text once.
// Nothing for every other text.
std::optional<std::vector<std::string_view>> read_plain_string_set(std::string_view text);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_PLAIN_MESSAGE_ARGS_H_
