#include "catalog/rich_resolution.h"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <iterator>
#include <memory_resource>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>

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

bool occurs_in(std::string_view text, std::string_view marker) {
  // Most values are shorter than a marker or are the markers drawn before.
  if (text.size() <= marker.size()) return text == marker;
  // The C library's substring search skips ahead on long needles, which
  // matters for the bundle texts of a large catalog.
  return memmem(text.data(), text.size(), marker.data(), marker.size()) != nullptr;
}

// A Slot's marker for one call, held in place.
struct DrawnMarker {
  std::string_view name;
  std::array<char, kSlotMarkerSize> text;
  std::string_view view() const { return {text.data(), text.size()}; }
};

// Up to this many markers, a marker is compared with each in turn; from
// there on they are looked up.
constexpr size_t kFewMarkers = 16;

// Hashes a marker by the 16 bytes after the marker prefix, which a drawn
// marker fills with random digits; a shorter text by all of it.
struct MarkerHash {
  size_t operator()(std::string_view marker) const {
    if (marker.size() < kSlotMarkerPrefix.size() + 16) return std::hash<std::string_view>{}(marker);
    uint64_t a, b;
    std::memcpy(&a, marker.data() + kSlotMarkerPrefix.size(), 8);
    std::memcpy(&b, marker.data() + kSlotMarkerPrefix.size() + 8, 8);
    return static_cast<size_t>((a * 0x9e3779b97f4a7c15ULL) ^ (b * 0xc2b2ae3d27d4eb4fULL));
  }
};

// The texts a marker drawn for a call must not occur in: the catalog's
// pieces and the argument values that hold the marker prefix (a marker
// begins with it, so no other text can hold one), and the markers drawn
// before it. Markers all have one length, so a marker occurs in another
// only when the two are equal: many markers are kept in a set, and a call
// with many Slots draws each in constant time.
class MarkerWitnesses {
 public:
  MarkerWitnesses(const CatalogRuntime& runtime, std::span<const PlainArg> args,
                  std::pmr::memory_resource* memory)
      : runtime_(runtime), values_(memory), drawn_(memory), drawn_set_(memory) {
    for (const PlainArg& arg : args) {
      if (occurs_in(arg.value, kSlotMarkerPrefix)) values_.push_back(arg.value);
    }
  }

  bool hold(std::string_view marker) const {
    if (runtime_.corpus_has_slot_prefix) {
      for (const CatalogCorpus::Piece& piece : runtime_.corpus.pieces()) {
        if (piece.has_slot_prefix && occurs_in(piece.text, marker)) return true;
      }
    }
    for (std::string_view value : values_) {
      if (occurs_in(value, marker)) return true;
    }
    if (drawn_.size() < kFewMarkers) return std::find(drawn_.begin(), drawn_.end(), marker) != drawn_.end();
    return drawn_set_.contains(marker);
  }

  // `marker` must outlive this.
  void add_drawn(std::string_view marker) {
    drawn_.push_back(marker);
    if (drawn_.size() == kFewMarkers) {
      drawn_set_.insert(drawn_.begin(), drawn_.end());
    } else if (drawn_.size() > kFewMarkers) {
      drawn_set_.insert(marker);
    }
  }

 private:
  const CatalogRuntime& runtime_;
  std::pmr::vector<std::string_view> values_;
  std::pmr::vector<std::string_view> drawn_;
  std::pmr::unordered_set<std::string_view, MarkerHash> drawn_set_;  // once there are many
};

// Draws markers for every Slot, in name order, into `markers`.
I18nResult<void> draw_markers(std::span<const std::string_view> slots, const CatalogRuntime& runtime,
                              std::span<const PlainArg> args, const RandomSource& random,
                              std::pmr::vector<DrawnMarker>& markers) {
  markers.reserve(slots.size());  // the drawn markers stay in place
  MarkerWitnesses witnesses(runtime, args, markers.get_allocator().resource());
  for (std::string_view name : slots) {
    auto known = runtime.slot_name_digests.find(name);
    std::string computed;
    const std::string& digest = known != runtime.slot_name_digests.end()
                                    ? known->second
                                    : (computed = sha256_hex(name));
    DrawnMarker& marker = markers.emplace_back();
    marker.name = name;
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
      write_slot_marker(marker.text, bytes, digest);
      if (!witnesses.hold(marker.view())) break;
    }
    witnesses.add_drawn(marker.view());
  }
  return {};
}

// A Slot's name and its marker.
struct MarkerView {
  std::string_view name;
  std::string_view marker;
};

// A segment that views the formatted text or the marker table.
struct SegmentView {
  bool is_slot = false;
  std::string_view text;
};

// The markers of a split that all begin with the Slot marker prefix. Many
// markers of one length (as drawn markers are) are looked up by the text at
// a place: a call with many Slots cuts its text in linear time, not n * n.
class PrefixedMarkers {
 public:
  PrefixedMarkers(std::span<const MarkerView> markers, std::pmr::memory_resource* memory)
      : markers_(markers), by_text_(memory) {
    if (markers.size() < kFewMarkers) return;
    for (const MarkerView& entry : markers)
      if (entry.marker.size() != markers.front().marker.size()) return;
    length_ = markers.front().marker.size();
    by_text_.reserve(markers.size());
    // In name order: of equal markers, the first named is kept.
    for (size_t i = 0; i < markers.size(); ++i) by_text_.try_emplace(markers[i].marker, i);
  }

  // The first marker in name order that `text` begins with, or none.
  std::optional<size_t> first_at_start(std::string_view text) const {
    if (length_ == 0) {
      for (size_t i = 0; i < markers_.size(); ++i)
        if (text.starts_with(markers_[i].marker)) return i;
      return std::nullopt;
    }
    if (text.size() < length_) return std::nullopt;
    auto found = by_text_.find(text.substr(0, length_));
    if (found == by_text_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::span<const MarkerView> markers_;  // in name order
  size_t length_ = 0;  // of every marker, when they are looked up
  std::pmr::unordered_map<std::string_view, size_t, MarkerHash> by_text_;  // to the place in name order
};

// split_rich_text into `segments` (empty), which view the text and the
// markers, which are sorted by name, each name once.
I18nResult<void> split_rich_views(std::string_view text, std::span<const MarkerView> markers,
                                  std::pmr::vector<SegmentView>& segments) {
  segments.reserve(2 * markers.size() + 1);
  std::pmr::vector<size_t> counts(markers.size(), segments.get_allocator());
  // When every marker begins with the Slot marker prefix, the earliest place
  // where one occurs is at an occurrence of the prefix, and the first match
  // there in name order has the smaller name: one search instead of one per
  // marker.
  const bool prefixed = std::all_of(markers.begin(), markers.end(), [](const MarkerView& entry) {
    return entry.marker.starts_with(kSlotMarkerPrefix);
  });
  std::optional<PrefixedMarkers> index;
  if (prefixed) index.emplace(markers, segments.get_allocator().resource());
  while (!text.empty()) {
    size_t best = std::string_view::npos;
    const MarkerView* chosen = nullptr;
    if (prefixed) {
      for (size_t at = text.find(kSlotMarkerPrefix); at != std::string_view::npos && !chosen;
           at = text.find(kSlotMarkerPrefix, at + 1)) {
        if (auto first = index->first_at_start(text.substr(at))) {
          best = at;
          chosen = &markers[*first];
        }
      }
    } else {
      for (const MarkerView& entry : markers) {
        size_t at = text.find(entry.marker);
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
    segments.push_back({true, chosen->name});
    ++counts[static_cast<size_t>(chosen - markers.data())];
    text.remove_prefix(best + chosen->marker.size());
  }
  for (size_t i = 0; i < markers.size(); ++i) {
    if (counts[i] == 0) {
      return std::unexpected(i18n_error("I18N_REQUIRED_SLOT_MISSING", "resolved rich message omitted required Slot $" +
                                                                          std::string(markers[i].name)));
    }
  }
  return {};
}

// The rich result as pieces in order, each given to `emit(text, quoted)`:
// the keys and punctuation as constant text, the strings to be written
// quoted.
template <typename Emit>
void rich_result_pieces(std::span<const SegmentView> segments, const ResolvedMessage& message, Emit&& emit) {
  using namespace std::string_view_literals;
  emit("{\"segments\":["sv, false);
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) emit(","sv, false);
    emit(segments[i].is_slot ? "{\"type\":\"slot\",\"name\":"sv : "{\"type\":\"text\",\"value\":"sv, false);
    emit(segments[i].text, true);
    emit("}"sv, false);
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
    emit(key, false);
    emit(value, true);
  }
  emit(message.used_fallback ? ",\"used_fallback\":true}"sv : ",\"used_fallback\":false}"sv, false);
}

// True when JSON writes the text as it is between its quotes: ASCII from
// the space on, without quote or backslash.
bool json_plain(std::string_view text) {
  bool plain = true;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    plain &= byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
  }
  return plain;
}

// The rich result written straight into one text, its keys as constant
// text; false when a string is not valid UTF-8 (the writer then reports it).
// Most results need no escape: they are measured first and copied in at
// their final size.
bool append_rich_result(std::string& out, std::span<const SegmentView> segments,
                        const ResolvedMessage& message) {
  size_t size = 0;
  bool plain = true;
  rich_result_pieces(segments, message, [&](std::string_view text, bool quoted) {
    size += text.size() + (quoted ? 2 : 0);
    if (quoted) plain &= json_plain(text);
  });
  if (plain) {
    out.resize_and_overwrite(out.size() + size, [&](char* data, size_t total) {
      char* at = data + total - size;
      rich_result_pieces(segments, message, [&](std::string_view text, bool quoted) {
        if (quoted) *at++ = '"';
        at = std::copy(text.begin(), text.end(), at);
        if (quoted) *at++ = '"';
      });
      return total;
    });
    return true;
  }
  bool valid = true;
  rich_result_pieces(segments, message, [&](std::string_view text, bool quoted) {
    if (quoted) {
      valid &= json::write_json_string(out, text);
    } else {
      out += text;
    }
  });
  return valid;
}

}  // namespace

I18nResult<std::vector<RichSegment>> split_rich_text(std::string_view text, const MarkerTable& markers) {
  std::vector<MarkerView> table;
  table.reserve(markers.size());
  for (const auto& [name, marker] : markers) table.push_back({name, marker});
  std::pmr::vector<SegmentView> views;
  if (auto split = split_rich_views(text, table, views); !split) return std::unexpected(std::move(split.error()));
  std::vector<RichSegment> segments;
  segments.reserve(views.size());
  for (const SegmentView& view : views) segments.push_back({view.is_slot, std::string(view.text)});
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
  // The call's working lists, a few entries each, in room on the stack.
  std::array<std::byte, 2048> room;
  std::pmr::monotonic_buffer_resource arena(room.data(), room.size());
  std::pmr::vector<std::string_view> contract_slots(&arena);  // ascending, as the contract
  for (const auto& [name, type] : found->entry->contract) {
    if (type == "Slot") contract_slots.push_back(name);
  }
  // The plain form of the caller's set that equals the contract's passes;
  // everything else is read by the general reader, with its errors.
  if (!plain_string_set_equals(slot_names_json, contract_slots)) {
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
  // The arguments in their plain form are viewed in place; any other text
  // is read by the general reader into a map that the views point into.
  std::optional<PlainArgs> plain = read_plain_message_args(args_json);
  MessageArgs general;
  std::pmr::vector<PlainArg> general_views(&arena);
  std::span<const PlainArg> args;
  if (plain) {
    args = *plain;
  } else {
    auto parsed = parse_message_args(args_json);
    if (!parsed) {
      return std::unexpected(
          i18n_error("I18N_ARGUMENT_JSON", "invalid message args: " + parsed.error().message()));
    }
    general = std::move(*parsed);
    general_views.reserve(general.size());
    for (const auto& [name, arg] : general) general_views.push_back({name, arg.type, arg.value});
    args = general_views;
  }
  for (const PlainArg& arg : args) {
    if (std::binary_search(contract_slots.begin(), contract_slots.end(), arg.name)) {
      return std::unexpected(i18n_error("I18N_SLOT_ARGUMENT_COLLISION",
                                        "Slot names must not also appear in scalar message arguments"));
    }
  }
  std::pmr::vector<DrawnMarker> drawn(&arena);
  if (auto made = draw_markers(contract_slots, runtime, args, random, drawn); !made) {
    return std::unexpected(std::move(made.error()));
  }
  // The arguments with the markers as "slot" arguments, sorted by name: no
  // Slot name is an argument's, so the two sorted lists merge.
  std::pmr::vector<PlainArg> views(&arena);
  std::pmr::vector<MarkerView> markers(&arena);
  views.reserve(args.size() + drawn.size());
  markers.reserve(drawn.size());
  for (const DrawnMarker& marker : drawn) markers.push_back({marker.name, marker.view()});
  std::pmr::vector<PlainArg> slot_args(&arena);
  slot_args.reserve(markers.size());
  for (const MarkerView& marker : markers) slot_args.push_back({marker.name, "slot", marker.marker});
  std::merge(args.begin(), args.end(), slot_args.begin(), slot_args.end(), std::back_inserter(views),
             [](const PlainArg& a, const PlainArg& b) { return a.name < b.name; });
  auto resolved = resolve_prepared(runtime, locale, output, *found, views);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  std::pmr::vector<SegmentView> segments(&arena);
  if (auto split = split_rich_views(resolved->text, markers, segments); !split) {
    return std::unexpected(std::move(split.error()));
  }
  std::string out;
  out.reserve(resolved->text.size() + 256);
  if (append_rich_result(out, segments, *resolved)) return out;
  // Some text is not valid UTF-8: the writer tells which failure that is.
  std::vector<RichSegment> copies;
  for (const SegmentView& view : segments) copies.push_back({view.is_slot, std::string(view.text)});
  auto result = write_rich_result_json(copies, *resolved);
  if (!result) return std::unexpected(internal_json_error(result.error()));
  return std::move(*result);
}

}  // namespace dravo::i18n
