#include "catalog/rich_resolution.h"

#include <string.h>

#include <algorithm>
#include <set>

#include "catalog/plain_message_args.h"
#include "common/json_reader.h"
#include "common/json_writer.h"
#include "common/quote_text.h"
#include "common/sha256.h"

namespace dravo::i18n {
namespace {

using NameSet = std::set<std::string, std::less<>>;

constexpr int kMaxMarkerDraws = 32;

json::Result<NameSet> parse_slot_names(std::string_view text) {
  json::Reader reader(text);
  NameSet names;
  DRAVO_JSON_TRY(reader.begin_array("a sequence"));
  std::string name;
  while (true) {
    auto more = reader.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    DRAVO_JSON_TRY(reader.read_string(name, "a string"));
    names.insert(name);
  }
  DRAVO_JSON_TRY(reader.end_array());
  DRAVO_JSON_TRY(reader.finish());
  return names;
}

// parse_message_args, taking the arguments' plain form without the general reader.
json::Result<MessageArgs> read_message_args(std::string_view text) {
  auto plain = read_plain_message_args(text);
  if (!plain) return parse_message_args(text);
  MessageArgs args;
  for (const PlainArg& arg : *plain) {
    args.emplace_hint(args.end(), std::string(arg.name), TaggedArg{std::string(arg.type), std::string(arg.value)});
  }
  return args;
}

bool occurs_in(std::string_view text, std::string_view marker) {
  // Most values are shorter than a marker or are the markers drawn before.
  if (text.size() <= marker.size()) return text == marker;
  // The C library's substring search skips ahead on long needles, which
  // matters for the joined bundle text of a large catalog.
  return memmem(text.data(), text.size(), marker.data(), marker.size()) != nullptr;
}

bool occurs_in_any(std::string_view marker, const CatalogRuntime& runtime, const MessageArgs& args) {
  if (runtime.corpus_has_slot_prefix && occurs_in(runtime.corpus, marker)) return true;
  for (const auto& [name, arg] : args) {
    if (occurs_in(arg.value, marker)) return true;
  }
  return false;
}

// Draws markers for every Slot, in name order, into the arguments and the table.
I18nResult<void> draw_markers(const std::vector<std::string_view>& slots, const CatalogRuntime& runtime,
                              MessageArgs& args, MarkerTable& markers, const RandomSource& random) {
  for (std::string_view name : slots) {
    auto known = runtime.slot_name_digests.find(name);
    std::string computed;
    const std::string& digest = known != runtime.slot_name_digests.end()
                                    ? known->second
                                    : (computed = sha256_hex(name));
    std::string marker;
    for (int draw = 0;; ++draw) {
      if (draw == kMaxMarkerDraws) {
        return std::unexpected(i18n_error("I18N_SLOT_MARKER_COLLISION",
                                          "could not create a collision-free Slot marker"));
      }
      std::array<uint8_t, 16> bytes{};
      if (auto filled = random(bytes); !filled) {
        return std::unexpected(
            i18n_error("I18N_RANDOM", "could not create a Slot marker: " + filled.error()));
      }
      marker = make_slot_marker_from_digest(bytes, digest);
      if (!occurs_in_any(marker, runtime, args)) break;
    }
    args.insert_or_assign(std::string(name), TaggedArg{"slot", marker});
    markers.emplace(name, std::move(marker));
  }
  return {};
}

// A segment that views the formatted text or the marker table.
struct SegmentView {
  bool is_slot = false;
  std::string_view text;
};

// split_rich_text with segments that view the text and the marker table.
I18nResult<std::vector<SegmentView>> split_rich_views(std::string_view text, const MarkerTable& markers) {
  std::vector<SegmentView> segments;
  std::map<std::string_view, size_t> counts;
  for (const auto& [name, marker] : markers) counts[name] = 0;
  // When every marker begins with the Slot marker prefix, the earliest place
  // where one occurs is at an occurrence of the prefix, and the first match
  // there in name order has the smaller name: one search instead of one per
  // marker.
  const bool prefixed = std::all_of(markers.begin(), markers.end(), [](const auto& entry) {
    return entry.second.starts_with(kSlotMarkerPrefix);
  });
  while (!text.empty()) {
    size_t best = std::string_view::npos;
    const MarkerTable::value_type* chosen = nullptr;
    if (prefixed) {
      for (size_t at = text.find(kSlotMarkerPrefix); at != std::string_view::npos && !chosen;
           at = text.find(kSlotMarkerPrefix, at + 1)) {
        for (const auto& entry : markers) {
          if (text.substr(at).starts_with(entry.second)) {
            best = at;
            chosen = &entry;
            break;
          }
        }
      }
    } else {
      for (const auto& entry : markers) {
        size_t at = text.find(entry.second);
        if (at < best) {  // strictly earlier: on a tie the smaller name stays
          best = at;
          chosen = &entry;
        }
      }
    }
    if (!chosen) {
      segments.push_back({false, text});
      break;
    }
    if (best > 0) segments.push_back({false, text.substr(0, best)});
    segments.push_back({true, chosen->first});
    ++counts[chosen->first];
    text.remove_prefix(best + chosen->second.size());
  }
  for (const auto& [name, count] : counts) {
    if (count == 0) {
      return std::unexpected(i18n_error("I18N_REQUIRED_SLOT_MISSING",
                                        "resolved rich message omitted required Slot $" + std::string(name)));
    }
  }
  return segments;
}

// The rich result written straight into one text, its keys as constant
// text; false when a string is not valid UTF-8 (the writer then reports it).
bool append_rich_result(std::string& out, const std::vector<SegmentView>& segments,
                        const ResolvedMessage& message) {
  bool valid = true;
  out += "{\"segments\":[";
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += ',';
    out += segments[i].is_slot ? "{\"type\":\"slot\",\"name\":" : "{\"type\":\"text\",\"value\":";
    valid &= json::write_json_string(out, segments[i].text);
    out += '}';
  }
  const std::pair<std::string_view, std::string_view> facts[] = {
      {"],\"requested_locale\":", message.requested_locale},
      {",\"selected_locale\":", message.selected_locale},
      {",\"owner\":", message.owner},
      {",\"owner_source_locale\":", message.owner_source_locale},
      {",\"selected_layer\":", message.selected_layer},
      {",\"selected_path\":", message.selected_path},
  };
  for (const auto& [key, value] : facts) {
    out += key;
    valid &= json::write_json_string(out, value);
  }
  out += message.used_fallback ? ",\"used_fallback\":true}" : ",\"used_fallback\":false}";
  return valid;
}

}  // namespace

I18nResult<std::vector<RichSegment>> split_rich_text(std::string_view text, const MarkerTable& markers) {
  auto views = split_rich_views(text, markers);
  if (!views) return std::unexpected(std::move(views.error()));
  std::vector<RichSegment> segments;
  segments.reserve(views->size());
  for (const SegmentView& view : *views) segments.push_back({view.is_slot, std::string(view.text)});
  return segments;
}

json::Result<std::string> write_message_args_json(const MessageArgs& args) {
  json::Writer writer;
  writer.begin_object();
  for (const auto& [name, arg] : args) {
    writer.key(name);
    writer.begin_object();
    writer.string_field("type", arg.type);
    writer.string_field("value", arg.value);
    writer.end_object();
  }
  writer.end_object();
  return std::move(writer).finish();
}

json::Result<std::string> write_rich_result_json(const std::vector<RichSegment>& segments,
                                                 const ResolvedMessage& message) {
  json::Writer writer(512);
  writer.begin_object();
  writer.key("segments");
  writer.begin_array();
  for (const RichSegment& segment : segments) {
    writer.begin_object();
    writer.string_field("type", segment.is_slot ? "slot" : "text");
    writer.string_field(segment.is_slot ? "name" : "value", segment.text);
    writer.end_object();
  }
  writer.end_array();
  write_resolution_facts(writer, message);
  writer.end_object();
  return std::move(writer).finish();
}

I18nResult<std::string> resolve_rich_json(const CatalogRuntime& runtime, std::string_view locale,
                                          std::string_view message_id, std::string_view args_json,
                                          std::string_view slot_names_json,
                                          std::optional<std::string_view> attribute,
                                          const RandomSource& random) {
  const std::string output = output_id(message_id, attribute);
  auto found = find_prepared(runtime, locale, output);
  if (!found) return std::unexpected(std::move(found.error()));
  std::vector<std::string_view> contract_slots;  // ascending, as the contract
  for (const auto& [name, type] : found->entry->contract) {
    if (type == "Slot") contract_slots.push_back(name);
  }
  // The plain form of the caller's set that equals the contract's passes;
  // everything else is read by the general reader, with its errors.
  if (read_plain_string_set(slot_names_json) != contract_slots) {
    NameSet contract_set(contract_slots.begin(), contract_slots.end());
    auto caller_slots = parse_slot_names(slot_names_json);
    if (!caller_slots) {
      return std::unexpected(i18n_error("I18N_SLOT_NAMES_JSON",
                                        "invalid Slot-name set: " + caller_slots.error().message()));
    }
    if (*caller_slots != contract_set) {
      return std::unexpected(i18n_error("I18N_SLOT_SET", "message " + quote_text(output) +
                                                             " expected Slots " + name_set_text(contract_set) +
                                                             ", got " + name_set_text(*caller_slots)));
    }
  }
  auto args = read_message_args(args_json);
  if (!args) {
    return std::unexpected(
        i18n_error("I18N_ARGUMENT_JSON", "invalid message args: " + args.error().message()));
  }
  for (const auto& [name, arg] : *args) {
    if (std::binary_search(contract_slots.begin(), contract_slots.end(), std::string_view(name))) {
      return std::unexpected(i18n_error("I18N_SLOT_ARGUMENT_COLLISION",
                                        "Slot names must not also appear in scalar message arguments"));
    }
  }
  MarkerTable markers;
  if (auto drawn = draw_markers(contract_slots, runtime, *args, markers, random); !drawn) {
    return std::unexpected(std::move(drawn.error()));
  }
  // The arguments as written by write_message_args_json and read back: the
  // same map, so it is resolved as it is.
  std::vector<PlainArg> views;
  views.reserve(args->size());
  for (const auto& [name, arg] : *args) views.push_back({name, arg.type, arg.value});
  auto resolved = resolve_prepared(runtime, locale, output, *found, views);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  auto segments = split_rich_views(resolved->text, markers);
  if (!segments) return std::unexpected(std::move(segments.error()));
  std::string out;
  out.reserve(resolved->text.size() + 256);
  if (append_rich_result(out, *segments, *resolved)) return out;
  // Some text is not valid UTF-8: the writer tells which failure that is.
  std::vector<RichSegment> copies;
  for (const SegmentView& view : *segments) copies.push_back({view.is_slot, std::string(view.text)});
  auto result = write_rich_result_json(copies, *resolved);
  if (!result) return std::unexpected(internal_json_error(result.error()));
  return std::move(*result);
}

}  // namespace dravo::i18n
