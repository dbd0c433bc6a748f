// The Python class CompiledCatalog of the `i18n` submodule: the checked
// runtime of one compile result. Every failure leaves as I18nCompileError.
#include "binding/compiled_catalog.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "binding/binder.h"
#include "binding/class_object.h"
#include "binding/class_objects.h"
#include "binding/i18n_error.h"
#include "binding/stack_room.h"
#include "catalog/browser_artifact.h"
#include "catalog/browser_parser_artifact.h"
#include "catalog/message_plan.h"
#include "catalog/message_resolution.h"
#include "catalog/rich_resolution.h"
#include "locale/currency_format.h"
#include "locale/date_format.h"
#include "locale/date_parse.h"
#include "locale/datetime_parse.h"
#include "locale/list_format.h"
#include "locale/number_format.h"
#include "locale/number_parse.h"
#include "locale/percent_format.h"
#include "locale/percent_parse.h"
#include "locale/relative_time_format.h"
#include "locale/time_parse.h"
#include "locale/unit_format.h"

namespace dravo::binding {
namespace {

// The outputs that format calls named, found again by the identity of the
// str objects that named them: a program names its messages with str
// constants, so the same objects come back call after call, and comparing
// three pointers costs less than hashing and comparing the texts. A slot
// holds a reference to each of its objects, so none of them can be freed
// and its address taken by another object; a str never changes, so a slot
// found by identity names the output it named when stored.
//
// The table has room for every output of its catalog twice over (within
// fixed bounds), so that a page that shows each of a catalog's messages in
// turn finds them all again; it is made on the first store, and when it
// fills up (names made afresh on each call) it is emptied and starts over.
//
// The names and constant text of each entry lie in one small slot, apart
// from the rest, so that the table that most calls read stays compact.
class OutputCache {
 public:
  // Where a call finds its names, and the text of a constant output.
  class Slot {
   public:
    // The str of the output's constant text (borrowed from the catalog's
    // record, which outlives its cache), or null.
    PyObject* constant_text() const { return constant_text_; }

   private:
    friend class OutputCache;
    Ref locale_, message_id_, attribute_;
    PyObject* constant_text_ = nullptr;
  };

  // What a call with arguments reads of its output.
  class Entry {
   public:
    const i18n::PreparedOutput* output() const { return output_; }
    // The pieces of the output's plan when it shows only text and
    // arguments, kept here so that a call reads neither the output's record
    // nor its plan; null otherwise.
    const std::span<const i18n::PlanPiece>* flat_pieces() const {
      return flat_ ? &flat_pieces_ : nullptr;
    }

    // The form of the output's arguments as json.dumps writes them, when
    // they have one. Made on the entry's second call, so that an output
    // called once, as when a page shows many messages, does not pay for it.
    const i18n::ArgsTemplate* args_template() {
      if (calls_ < 2 && ++calls_ == 2) args_template_ = i18n::contract_args_template(*output_->entry);
      return args_template_ ? &*args_template_ : nullptr;
    }

   private:
    friend class OutputCache;
    const i18n::PreparedOutput* output_ = nullptr;
    std::span<const i18n::PlanPiece> flat_pieces_;
    bool flat_ = false;
    int calls_ = 0;
    std::optional<i18n::ArgsTemplate> args_template_;
  };

  // A cache for a catalog of `outputs` prepared outputs.
  explicit OutputCache(size_t outputs)
      : capacity_(std::clamp<size_t>(std::bit_ceil(std::max<size_t>(outputs, 1) * 2), kMinEntries,
                                     kMaxEntries)) {}

  // The slot of (locale, message id, attribute or null), or null when no
  // slot holds these objects.
  [[gnu::always_inline]] Slot* find(PyObject* locale, PyObject* message_id, PyObject* attribute) {
    if (!slots_) return nullptr;
    for (size_t at = place(locale, message_id, attribute);; at = (at + 1) & (capacity_ - 1)) {
      Slot& slot = slots_[at];
      if (slot.message_id_.get() == message_id && slot.locale_.get() == locale &&
          slot.attribute_.get() == attribute) {
        return &slot;
      }
      if (!slot.message_id_) return nullptr;
    }
  }

  // The entry beside a slot that find() or store() gave.
  Entry& entry(const Slot& slot) { return entries_[static_cast<size_t>(&slot - slots_.get())]; }

  // Stores objects that find() did not find.
  Slot& store(PyObject* locale, PyObject* message_id, PyObject* attribute,
              const i18n::PreparedOutput* output, PyObject* constant_text) {
    if (!slots_) {
      slots_ = std::make_unique<Slot[]>(capacity_);
      entries_ = std::make_unique<Entry[]>(capacity_);
    } else if ((used_ + 1) * 4 > capacity_ * 3) {
      // Full: each slot's references are dropped (no Python code runs as
      // a str is freed), and the table starts over.
      for (size_t i = 0; i < capacity_; ++i) {
        slots_[i] = Slot();
        entries_[i] = Entry();
      }
      used_ = 0;
    }
    size_t at = place(locale, message_id, attribute);
    while (slots_[at].message_id_) at = (at + 1) & (capacity_ - 1);
    Slot& slot = slots_[at];
    slot.locale_ = Ref::borrow(locale);
    slot.message_id_ = Ref::borrow(message_id);
    slot.attribute_ = Ref::borrow(attribute);
    slot.constant_text_ = constant_text;
    Entry& entry = entries_[at];
    entry.output_ = output;
    entry.flat_ = output->plan && output->plan->flat();
    if (entry.flat_) entry.flat_pieces_ = output->plan->pieces();
    ++used_;
    return slot;
  }

 private:
  static constexpr size_t kMinEntries = 32;
  static constexpr size_t kMaxEntries = 4096;

  size_t place(PyObject* locale, PyObject* message_id, PyObject* attribute) const {
    // Objects are 16-byte aligned: the low bits carry nothing.
    const auto bits = [](PyObject* object) { return reinterpret_cast<uintptr_t>(object) >> 4; };
    const uintptr_t mixed = bits(message_id) * 0x9E3779B97F4A7C15ull ^ bits(locale) ^
                            bits(attribute) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(mixed >> 32) & (capacity_ - 1);
  }

  size_t capacity_;  // a power of two
  size_t used_ = 0;
  std::unique_ptr<Slot[]> slots_;     // by place
  std::unique_ptr<Entry[]> entries_;  // beside the slots, by the same place
};

// The strs of one prepared table's constant texts, by index (null: none).
using ConstantTexts = std::vector<Ref>;

struct CompiledCatalogRecord {
  CompiledCatalogRecord(std::shared_ptr<const std::string> artifact_json,
                        std::shared_ptr<const i18n::CatalogRuntime> runtime,
                        std::vector<std::shared_ptr<const ConstantTexts>> constant_texts)
      : output_cache(runtime->prepared.size()),
        artifact_json(std::move(artifact_json)),
        runtime(std::move(runtime)),
        constant_texts(std::move(constant_texts)) {}

  // Changed by calls on a record that is otherwise read only, always with
  // the host's lock held. First, beside the object's header, which a call
  // reads anyway.
  mutable OutputCache output_cache;
  std::shared_ptr<const std::string> artifact_json;  // shared with the compiler, never changed
  std::shared_ptr<const i18n::CatalogRuntime> runtime;  // shared with the compiler's last compile
  // By position of the table in runtime->prepared, then by index there:
  // the str of an output's constant text, null for an output without one.
  // Made at load (or taken over with the table from an earlier catalog),
  // so that a call with no arguments hands out a reference instead of
  // reading the text and allocating a str, which for calls spread over
  // many catalogs costs cache misses more than the work itself.
  std::vector<std::shared_ptr<const ConstantTexts>> constant_texts;

  // What browser artifacts read of the runtime (bundles to cut, outputs to
  // choose), each part read on the first call that needs it and kept with
  // the catalog.
  mutable i18n::BrowserTables browser_tables;

  PyObject* constant_text(i18n::PreparedTables::Position at) const {
    return (*constant_texts[at.table])[at.index].get();
  }
};

PyResult<const CompiledCatalogRecord*> borrow_compiled_catalog(PyObject* object) {
  return borrow<CompiledCatalogRecord>(object, compiled_catalog_type_object(), "CompiledCatalog");
}

// The text of `object` when it is a str of ASCII characters only, whose
// characters are its UTF-8 bytes: the common argument, read in place.
[[gnu::always_inline]] inline bool ascii_text(PyObject* object, std::string_view& text) {
  if (!PyUnicode_CheckExact(object) || !PyUnicode_IS_COMPACT_ASCII(object)) return false;
  text = std::string_view(static_cast<const char*>(PyUnicode_DATA(object)),
                          static_cast<size_t>(PyUnicode_GET_LENGTH(object)));
  return true;
}

// Argument i as text, as args.get(i, to_str_view) gives it, without a call
// into the host for an ASCII str.
template <size_t N>
PyResult<std::string_view> text_at(const BoundArgs<N>& args, size_t i) {
  std::string_view text;
  if (ascii_text(args[i], text)) return text;
  return args.get(i, to_str_view);
}

// The same for an argument that may be omitted or None.
template <size_t N>
PyResult<std::optional<std::string_view>> optional_text_at(const BoundArgs<N>& args, size_t i) {
  if (!args.given(i) || args[i] == Py_None) return std::nullopt;
  return text_at(args, i);
}

// How many of the eight bytes at `at` lead before the first one outside
// ASCII: texts are mostly ASCII, read a word at a time.
size_t ascii_run(const unsigned char* at) {
  uint64_t word;
  std::memcpy(&word, at, 8);
  const uint64_t high = word & 0x8080808080808080ull;
  if (high == 0) return 8;
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<size_t>(std::countr_zero(high)) / 8;
  } else {
    return static_cast<size_t>(std::countl_zero(high)) / 8;
  }
}

// The number of code points of well-formed UTF-8 `text` and the largest of
// them (any ASCII character stands for all of them: only the str kind they
// choose matters); nothing for any other text, which the host's decoder then
// reports as it always has.
struct Utf8Shape {
  size_t length = 0;
  char32_t max = 0;
};
std::optional<Utf8Shape> utf8_shape(std::string_view text) {
  Utf8Shape shape;
  const auto* at = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = at + text.size();
  size_t continuations = 0;  // trail bytes seen, each one code point less
  while (at < end) {
    if (end - at >= 8) {
      const size_t run = ascii_run(at);
      at += run;
      if (run == 8) continue;
    }
    const unsigned char lead = *at;
    if (lead < 0x80) {
      ++at;
      continue;
    }
    size_t trail;
    char32_t code;
    if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trail = 2, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trail = 3, code = lead & 0x07;
    } else {
      return std::nullopt;
    }
    if (static_cast<size_t>(end - at) <= trail) return std::nullopt;
    for (size_t k = 1; k <= trail; ++k) {
      if ((at[k] & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (at[k] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if (trail == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) return std::nullopt;
    if (trail == 3 && (code < 0x10000 || code > 0x10FFFF)) return std::nullopt;
    at += trail + 1;
    continuations += trail;
    shape.max = std::max(shape.max, code);
  }
  shape.length = text.size() - continuations;
  return shape;
}

// Decodes well-formed UTF-8 into code units of one str kind; returns the
// end of what it wrote.
template <typename Unit>
Unit* decode_utf8_into(std::string_view text, Unit* out) {
  const auto* at = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = at + text.size();
  while (at < end) {
    if (end - at >= 8) {
      const size_t run = ascii_run(at);
      if (run == 8) {
        for (size_t k = 0; k < 8; ++k) out[k] = static_cast<Unit>(at[k]);
        at += 8;
        out += 8;
        continue;
      }
      for (size_t k = 0; k < run; ++k) out[k] = static_cast<Unit>(at[k]);
      at += run;
      out += run;
    }
    const unsigned char lead = *at;
    const size_t trail = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t code = trail == 0 ? lead : lead & (0x3F >> trail);
    for (size_t k = 1; k <= trail; ++k) code = (code << 6) | (at[k] & 0x3F);
    *out++ = static_cast<Unit>(code);
    at += trail + 1;
  }
  return out;
}

// The new str of well-formed UTF-8 `text` of that shape, at the kind the
// host's decoder would have chosen; null with the host's error set when it
// cannot be made.
PyObject* new_utf8_str(std::string_view text, const Utf8Shape& shape) {
  PyObject* str =
      PyUnicode_New(static_cast<Py_ssize_t>(shape.length), static_cast<Py_UCS4>(shape.max));
  if (!str) return nullptr;
  void* data = PyUnicode_DATA(str);
  if (shape.max < 0x80) {
    std::memcpy(data, text.data(), text.size());
  } else if (shape.max < 0x100) {
    decode_utf8_into(text, static_cast<Py_UCS1*>(data));
  } else if (shape.max < 0x10000) {
    decode_utf8_into(text, static_cast<Py_UCS2*>(data));
  } else {
    decode_utf8_into(text, static_cast<Py_UCS4*>(data));
  }
  return str;
}

// True when every byte of the text is ASCII: the common argument value,
// whose characters are its bytes.
bool all_ascii(std::string_view text) {
  unsigned char seen = 0;
  for (const char c : text) seen |= static_cast<unsigned char>(c);
  return seen < 0x80;
}

// Writes ASCII text as code units of one str kind; returns the end. The
// str being made shares no memory with the text, which lets the compiler
// widen many bytes at once.
template <typename Unit>
Unit* widen_ascii(std::string_view text, Unit* __restrict out) {
  const size_t size = text.size();
  const auto* __restrict bytes = reinterpret_cast<const unsigned char*>(text.data());
  if constexpr (sizeof(Unit) == 1) {
    std::memcpy(out, bytes, size);
    return out + size;
  }
#if defined(__SSE2__)
  // Two-byte units, the kind of most results (isolation marks are past
  // U+00FF): eight bytes at a time, and a text's last eight (or four) bytes
  // once more over what was written, instead of a byte at a time.
  if constexpr (sizeof(Unit) == 2) {
    const __m128i zero = _mm_setzero_si128();
    if (size >= 8) {
      const auto widen_eight = [&](size_t at) {
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(eight, zero));
      };
      for (size_t at = 0; at + 8 <= size; at += 8) widen_eight(at);
      if (size % 8 != 0) widen_eight(size - 8);
      return out + size;
    }
    if (size >= 4) {
      const auto widen_four = [&](size_t at) {
        int32_t four;
        std::memcpy(&four, bytes + at, 4);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at),
                         _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero));
      };
      widen_four(0);
      widen_four(size - 4);
      return out + size;
    }
  }
#endif
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<Unit>(bytes[i]);
  return out + size;
}

// The text of a flat plan (message_plan.h) for checked arguments in the
// plan's order, written piece by piece as code units of one str kind.
template <typename Unit>
void write_pieces(std::span<const i18n::PlanPiece> pieces, const i18n::PlainArgs& values,
                  Unit* out) {
  for (const i18n::PlanPiece& piece : pieces) {
    if (piece.argument == i18n::PlanPiece::kText) {
      out = piece.text_max < 0x80 ? widen_ascii(piece.text, out) : decode_utf8_into(piece.text, out);
      continue;
    }
    if (piece.isolated) *out++ = static_cast<Unit>(0x2068);  // FIRST STRONG ISOLATE
    const std::string_view value = values[piece.argument].value;
    out = values.plain_ascii() || all_ascii(value) ? widen_ascii(value, out)
                                                   : decode_utf8_into(value, out);
    if (piece.isolated) *out++ = static_cast<Unit>(0x2069);  // POP DIRECTIONAL ISOLATE
  }
}

// The str of a flat plan for checked arguments in the plan's order, made at
// its final size and kind without writing the UTF-8 text first; null when a
// value is not well-formed UTF-8 (no error set), or with the host's error
// set when the str cannot be made.
PyObject* flat_plan_str(std::span<const i18n::PlanPiece> pieces, const i18n::PlainArgs& values) {
  Utf8Shape total;
  for (const i18n::PlanPiece& piece : pieces) {
    if (piece.argument == i18n::PlanPiece::kText) {
      total.length += piece.text_length;
      total.max = std::max(total.max, piece.text_max);
      continue;
    }
    const std::string_view value = values[piece.argument].value;
    if (values.plain_ascii() || all_ascii(value)) {
      total.length += value.size();
    } else {
      const std::optional<Utf8Shape> shape = utf8_shape(value);
      if (!shape) return nullptr;
      total.length += shape->length;
      total.max = std::max(total.max, shape->max);
    }
    if (piece.isolated) {
      total.length += 2;
      total.max = std::max<char32_t>(total.max, 0x2069);
    }
  }
  PyObject* str =
      PyUnicode_New(static_cast<Py_ssize_t>(total.length), static_cast<Py_UCS4>(total.max));
  if (!str) return nullptr;
  void* data = PyUnicode_DATA(str);
  if (total.max < 0x100) {
    write_pieces(pieces, values, static_cast<Py_UCS1*>(data));
  } else if (total.max < 0x10000) {
    write_pieces(pieces, values, static_cast<Py_UCS2*>(data));
  } else {
    write_pieces(pieces, values, static_cast<Py_UCS4*>(data));
  }
  return str;
}

// The str of a formatted message. Messages wrap placeables in isolation
// marks, so most results with arguments are not ASCII: the host's decoder
// copies the ASCII prefix, meets the first mark and then regrows the str
// through a writer. Measuring the text first makes the str once, at its
// final kind.
PyResult<Ref> message_str(std::string_view text) {
  const std::optional<Utf8Shape> shape = utf8_shape(text);
  if (!shape) return py_str(text);
  Ref str = Ref::steal(new_utf8_str(text, *shape));
  if (!str) return fetch_error();
  return str;
}

// The str result of a core operation, or its error as I18nCompileError.
PyResult<Ref> text_or_raise(i18n::I18nResult<std::string> result) {
  if (!result) return fail(i18n_error_to_py_err(std::move(result.error())));
  return py_str(*result);
}

PyResult<Ref> compiled_catalog_schema_version(PyObject* self) {
  DRAVO_TRY(borrow_compiled_catalog(self));
  return py_int(1);
}
PyResult<Ref> compiled_catalog_revision(PyObject* self) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  return py_str(catalog->runtime->revision);
}
PyResult<Ref> compiled_catalog_formats_revision(PyObject* self) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  return py_str(catalog->runtime->formats_revision);
}
PyResult<Ref> compiled_catalog_artifact_json(PyObject* self) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  return py_str(*catalog->artifact_json);
}

#define DRAVO_SIG(var, name, required_count, ...)                                         \
  constexpr auto var = signature("CompiledCatalog." name "()", required_count, __VA_ARGS__); \
  static_assert(var.required <= var.names.size())

DRAVO_SIG(kBrowserArtifactJson, "browser_artifact_json", 2, "locale", "request_json");
DRAVO_SIG(kBrowserParserArtifactJson, "browser_parser_artifact_json", 1, "locale");
DRAVO_SIG(kFormat, "format", 2, "locale", "message_id", "args_json", "attribute");
DRAVO_SIG(kResolveJson, "resolve_json", 2, "locale", "message_id", "args_json", "attribute");
DRAVO_SIG(kResolveRichJson, "resolve_rich_json", 4, "locale", "message_id", "args_json",
          "slot_names_json", "attribute");
DRAVO_SIG(kFormatNumber, "format_number", 3, "locale", "profile", "value");
DRAVO_SIG(kParseNumberJson, "parse_number_json", 3, "locale", "profile", "input");
DRAVO_SIG(kFormatPercent, "format_percent", 3, "locale", "profile", "value");
DRAVO_SIG(kParsePercentJson, "parse_percent_json", 3, "locale", "profile", "input");
DRAVO_SIG(kFormatCurrency, "format_currency", 4, "locale", "profile", "value", "currency");
DRAVO_SIG(kFormatDate, "format_date", 5, "locale", "profile", "year", "month", "day");
DRAVO_SIG(kParseDateJson, "parse_date_json", 3, "locale", "profile", "input");
DRAVO_SIG(kParseDateSegmentsJson, "parse_date_segments_json", 5, "locale", "profile", "year",
          "month", "day");
DRAVO_SIG(kFormatTime, "format_time", 6, "locale", "profile", "hour", "minute", "second",
          "nanosecond");
DRAVO_SIG(kParseTimeJson, "parse_time_json", 3, "locale", "profile", "input");
DRAVO_SIG(kParseTimeSegmentsJson, "parse_time_segments_json", 6, "locale", "profile", "hour",
          "minute", "second", "day_period");
DRAVO_SIG(kFormatDatetime, "format_datetime", 12, "locale", "profile", "year", "month", "day",
          "hour", "minute", "second", "nanosecond", "time_zone", "offset_seconds",
          "epoch_seconds");
DRAVO_SIG(kParseDatetimeJson, "parse_datetime_json", 3, "locale", "profile", "input");
DRAVO_SIG(kParseDatetimeSegmentsJson, "parse_datetime_segments_json", 9, "locale", "profile",
          "year", "month", "day", "hour", "minute", "second", "day_period");
DRAVO_SIG(kFormatRelativeTime, "format_relative_time", 4, "locale", "profile", "value", "unit");
DRAVO_SIG(kFormatList, "format_list", 3, "locale", "profile", "values");
DRAVO_SIG(kFormatUnit, "format_unit", 4, "locale", "profile", "value", "unit");

#undef DRAVO_SIG

// format / resolve_json: (locale, message_id, args_json="{}", attribute=None).
struct MessageCall {
  std::string_view locale;
  std::string_view message_id;
  std::string_view args_json;
  std::optional<std::string_view> attribute;
};

// The common call, every argument an ASCII str (the attribute may be
// omitted or None), read without results that carry errors: what
// message_call gives then. False for any other call.
bool ascii_message_call(const BoundArgs<4>& args, MessageCall& call) {
  if (!ascii_text(args[0], call.locale) || !ascii_text(args[1], call.message_id)) return false;
  if (!args.given(2)) {
    call.args_json = "{}";
  } else if (!ascii_text(args[2], call.args_json)) {
    return false;
  }
  if (!args.given(3) || args[3] == Py_None) {
    call.attribute = std::nullopt;
    return true;
  }
  std::string_view attribute;
  if (!ascii_text(args[3], attribute)) return false;
  call.attribute = attribute;
  return true;
}

PyResult<MessageCall> message_call(const BoundArgs<4>& args) {
  MessageCall call;
  if (ascii_message_call(args, call)) return call;
  DRAVO_ASSIGN_OR_RETURN(call.locale, text_at(args, 0));
  DRAVO_ASSIGN_OR_RETURN(call.message_id, text_at(args, 1));
  if (args.given(2)) {
    DRAVO_ASSIGN_OR_RETURN(call.args_json, text_at(args, 2));
  } else {
    call.args_json = "{}";
  }
  DRAVO_ASSIGN_OR_RETURN(call.attribute, optional_text_at(args, 3));
  return call;
}

i18n::I18nResult<i18n::ResolvedMessage> resolve(const CompiledCatalogRecord& catalog,
                                                const MessageCall& call) {
  return i18n::resolve_message(*catalog.runtime, call.locale, call.message_id, call.args_json,
                               call.attribute);
}

PyResult<Ref> compiled_catalog_format(PyObject* self, const BoundArgs<4>& args) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  MessageCall call;
  if (!ascii_message_call(args, call)) {
    DRAVO_ASSIGN_OR_RETURN(call, message_call(args));
  }
  const i18n::CatalogRuntime& runtime = *catalog->runtime;
  std::string storage;
  std::string_view output = call.message_id;
  if (call.attribute) output = storage = i18n::output_id(call.message_id, call.attribute);
  i18n::PreparedTables::Position at{};
  const i18n::PreparedOutput* found = runtime.prepared.find(call.locale, output, &at);
  // What format_prepared gives for a constant output and no arguments,
  // without reading the output's record.
  if (found && call.args_json == "{}") {
    if (PyObject* text = catalog->constant_text(at)) {
      return Ref::borrow(text);
    }
  }
  DRAVO_ASSIGN_OR_RETURN(auto formatted, with_stack_room(kResolverStack, kWholeNeed, [&] {
    return found ? i18n::format_prepared(runtime, call.locale, output, *found, call.args_json)
                 // Absent (its error) or a runtime without prepared outputs.
                 : i18n::format_message(runtime, call.locale, call.message_id, call.args_json,
                                        call.attribute);
  }));
  if (!formatted) return fail(i18n_error_to_py_err(std::move(formatted.error())));
  return message_str(formatted->text());
}

// Where the everyday format call writes its text: kept per thread from call
// to call, so that such a call takes no memory of its own but its str.
std::string& format_buffer() {
  thread_local std::string buffer;
  return buffer;
}

// A buffer that a long text made large is let go, so that what a thread
// keeps stays small.
void trim_format_buffer(std::string& buffer) {
  constexpr size_t kKeptCapacity = 4096;
  if (buffer.capacity() > kKeptCapacity) std::string().swap(buffer);
}

// The cache's slot for the output that a call of ASCII strs names, made
// on the call that first names it; null when the names are not ASCII strs
// or name no output.
[[gnu::noinline]] OutputCache::Slot* store_output(const CompiledCatalogRecord& catalog,
                                                   PyObject* locale_object,
                                                   PyObject* message_id_object,
                                                   PyObject* attribute_object) {
  MessageCall call;
  if (!ascii_text(locale_object, call.locale) || !ascii_text(message_id_object, call.message_id)) {
    return nullptr;
  }
  if (attribute_object) {
    std::string_view attribute;
    if (!ascii_text(attribute_object, attribute)) return nullptr;
    call.attribute = attribute;
  }
  const i18n::CatalogRuntime& runtime = *catalog.runtime;
  std::string storage;
  std::string_view output = call.message_id;
  if (call.attribute) output = storage = i18n::output_id(call.message_id, call.attribute);
  i18n::PreparedTables::Position at{};
  const i18n::PreparedOutput* found = runtime.prepared.find(call.locale, output, &at);
  if (!found) return nullptr;
  return &catalog.output_cache.store(locale_object, message_id_object, attribute_object, found,
                                      catalog.constant_text(at));
}

// The str of an output's entry for arguments that the plan formats and
// that pass their checks; null otherwise, with no error set. Apart from
// the call with a constant text, which so needs no room for this work.
[[gnu::noinline]] PyObject* format_cached_output(OutputCache::Entry& cached,
                                                 std::string_view args_json) {
  const i18n::PreparedOutput* found = cached.output();
  const i18n::ArgsTemplate* args_template = cached.args_template();
  if (const std::span<const i18n::PlanPiece>* pieces = cached.flat_pieces()) {
    // The pieces are read after the arguments: their memory is fetched
    // while the arguments are read, not one after the other.
    for (size_t at = 0; at < pieces->size_bytes() && at < 256; at += 64) {
      __builtin_prefetch(reinterpret_cast<const char*>(pieces->data()) + at);
    }
    i18n::PlainArgs args;
    if (!i18n::checked_plain_arguments(*found, args_json, args, args_template)) return nullptr;
    PyObject* str = flat_plan_str(*pieces, args);
    if (!str) PyErr_Clear();  // the general body meets the refusal again and reports it
    return str;
  }
  std::string& buffer = format_buffer();
  PyObject* str = nullptr;
  if (i18n::format_planned(*found, args_json, buffer, args_template)) {
    if (const std::optional<Utf8Shape> shape = utf8_shape(buffer)) {
      str = new_utf8_str(buffer, *shape);
      if (!str) PyErr_Clear();  // the general body meets the refusal again and reports it
    }
  }
  trim_format_buffer(buffer);
  return str;
}

// What compiled_catalog_format gives for the everyday call: two to four
// positional arguments, each an ASCII str (the attribute may be None),
// naming an output of the catalog that the plan formats, with arguments in
// their plain form that pass their checks. Null for every other call, with
// no error set: the general body then answers it, with its errors.
PyObject* format_everyday_call(PyObject* self, PyObject* const* args, size_t count) {
  // An object whose class frees it as a CompiledCatalog holds one: the
  // class's identity without asking for the class.
  if (count < 2 || count > 4 || Py_TYPE(self)->tp_dealloc != &dealloc_instance<CompiledCatalogRecord>) {
    return nullptr;
  }
  std::string_view args_json = "{}";
  if (count >= 3 && !ascii_text(args[2], args_json)) return nullptr;
  PyObject* attribute_object = count == 4 && args[3] != Py_None ? args[3] : nullptr;
  const CompiledCatalogRecord& catalog = record_of<CompiledCatalogRecord>(self);
  // A slot holds only objects that were ASCII strs when stored, which
  // they stay: found by identity, they need no look again.
  OutputCache& cache = catalog.output_cache;
  OutputCache::Slot* slot = cache.find(args[0], args[1], attribute_object);
  if (!slot) {
    slot = store_output(catalog, args[0], args[1], attribute_object);
    if (!slot) return nullptr;
  }
  if (PyObject* text = slot->constant_text(); text && args_json == "{}") return Py_NewRef(text);
  return format_cached_output(cache.entry(*slot), args_json);
}

// format's entry: the everyday call without binding its arguments or
// building results that could carry errors; every other call through the
// general body.
// The general body apart, so that its frame is not made on the everyday
// call.
[[gnu::noinline]] PyObject* compiled_catalog_format_general(PyObject* self, PyObject* const* args,
                                                            Py_ssize_t nargs,
                                                            PyObject* kwnames) noexcept {
  return fastcall_entry<kFormat, compiled_catalog_format>(self, args, nargs, kwnames);
}

PyObject* compiled_catalog_format_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                        PyObject* kwnames) noexcept {
  if (!kwnames) {
    try {
      if (PyObject* text = format_everyday_call(self, args, PyVectorcall_NARGS(nargs))) return text;
    } catch (...) {
      // Out of memory on the way: the general body reports it.
    }
  }
  return compiled_catalog_format_general(self, args, nargs, kwnames);
}

PyResult<Ref> compiled_catalog_resolve_json(PyObject* self, const BoundArgs<4>& args) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  DRAVO_ASSIGN_OR_RETURN(MessageCall call, message_call(args));
  DRAVO_ASSIGN_OR_RETURN(auto resolved, with_stack_room(kResolverStack, kWholeNeed,
                                                         [&] { return resolve(*catalog, call); }));
  if (!resolved) return fail(i18n_error_to_py_err(std::move(resolved.error())));
  return text_or_raise(i18n::write_resolved_message_json(*resolved));
}

PyResult<Ref> compiled_catalog_resolve_rich_json(PyObject* self, const BoundArgs<5>& args) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  DRAVO_ASSIGN_OR_RETURN(std::string_view locale, text_at(args, 0));
  DRAVO_ASSIGN_OR_RETURN(std::string_view message_id, text_at(args, 1));
  DRAVO_ASSIGN_OR_RETURN(std::string_view args_json, text_at(args, 2));
  DRAVO_ASSIGN_OR_RETURN(std::string_view slot_names_json, text_at(args, 3));
  DRAVO_ASSIGN_OR_RETURN(std::optional<std::string_view> attribute, optional_text_at(args, 4));
  DRAVO_ASSIGN_OR_RETURN(auto resolved, with_stack_room(kResolverStack, kWholeNeed, [&] {
                           return i18n::resolve_rich_json(*catalog->runtime, locale, message_id,
                                                          args_json, slot_names_json, attribute);
                         }));
  return text_or_raise(std::move(resolved));
}

PyResult<Ref> compiled_catalog_browser_artifact_json(PyObject* self, const BoundArgs<2>& args) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  DRAVO_ASSIGN_OR_RETURN(std::string_view locale, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::string_view request_json, args.get(1, to_str_view));
  return text_or_raise(
      i18n::browser_artifact_json(*catalog->runtime, catalog->browser_tables, locale, request_json));
}

PyResult<Ref> compiled_catalog_browser_parser_artifact_json(PyObject* self, const BoundArgs<1>& args) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  DRAVO_ASSIGN_OR_RETURN(std::string_view locale, args.get(0, to_str_view));
  return text_or_raise(i18n::browser_parser_artifact_json(*catalog->runtime, locale));
}

// Operations over one profile map of the catalog's registry whose arguments
// are all texts: Operation(formats.*Profiles, locale, profile, text...) -> text.
template <auto Profiles, auto Operation, size_t N>
PyResult<Ref> registry_text_operation(PyObject* self, const BoundArgs<N>& args) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  std::array<std::string_view, N> texts;
  for (size_t i = 0; i < N; ++i) {
    DRAVO_ASSIGN_OR_RETURN(texts[i], text_at(args, i));
  }
  const auto& profiles = catalog->runtime->formats.*Profiles;
  return text_or_raise(
      std::apply([&](auto... text) { return Operation(profiles, text...); }, texts));
}

template <const auto& Sig, auto Profiles, auto Operation>
PyMethodDef registry_method(const char* name, const char* doc) {
  return fastcall_method<Sig, registry_text_operation<Profiles, Operation, Sig.names.size()>>(
      name, doc);
}

using Formats = i18n::FormatRegistrySpec;

// The registry of the catalog and the (locale, profile) arguments that lead
// every format and parse method.
struct ProfileCall {
  const i18n::FormatRegistrySpec* formats;
  std::string_view locale;
  std::string_view profile;
};

template <size_t N>
PyResult<ProfileCall> profile_call(PyObject* self, const BoundArgs<N>& args) {
  DRAVO_ASSIGN_OR_RETURN(const CompiledCatalogRecord* catalog, borrow_compiled_catalog(self));
  ProfileCall call{&catalog->runtime->formats, {}, {}};
  DRAVO_ASSIGN_OR_RETURN(call.locale, text_at(args, 0));
  DRAVO_ASSIGN_OR_RETURN(call.profile, text_at(args, 1));
  return call;
}

// The str items of an exact list or tuple, viewed in place: the sequence
// holds them, and no Python code runs to change it before the call ends.
// Nothing for any other object, which the general conversion reads.
PyResult<std::optional<std::vector<std::string_view>>> sequence_str_views(PyObject* object) {
  if (!PyList_CheckExact(object) && !PyTuple_CheckExact(object)) return std::nullopt;
  PyObject** items = PySequence_Fast_ITEMS(object);
  const Py_ssize_t size = PySequence_Fast_GET_SIZE(object);
  std::vector<std::string_view> views;
  views.reserve(static_cast<size_t>(size));
  for (Py_ssize_t i = 0; i < size; ++i) {
    DRAVO_ASSIGN_OR_RETURN(std::string_view view, to_str_view(items[i]));
    views.push_back(view);
  }
  return views;
}

PyResult<Ref> compiled_catalog_format_list(PyObject* self, const BoundArgs<3>& args) {
  DRAVO_ASSIGN_OR_RETURN(ProfileCall call, profile_call(self, args));
  DRAVO_ASSIGN_OR_RETURN(std::optional<std::vector<std::string_view>> views,
                         args.get(2, sequence_str_views));
  if (views) {
    return text_or_raise(i18n::format_list_with_profile(
        call.formats->list, call.locale, call.profile, std::span<const std::string_view>(*views)));
  }
  DRAVO_ASSIGN_OR_RETURN(std::vector<std::string> values, args.get(2, to_string_vector));
  return text_or_raise(
      i18n::format_list_with_profile(call.formats->list, call.locale, call.profile, values));
}

// Year (signed 32-bit), month and day (unsigned 8-bit) from argument `first`
// on. Only the Python conversions fail here; the field ranges are the
// formatter's to check, after the profile and the locale.
template <size_t N>
PyResult<i18n::IsoDate> date_arguments(const BoundArgs<N>& args, size_t first) {
  i18n::IsoDate date;
  DRAVO_ASSIGN_OR_RETURN(date.year, args.get(first, to_i32));
  DRAVO_ASSIGN_OR_RETURN(date.month, args.get(first + 1, to_u8));
  DRAVO_ASSIGN_OR_RETURN(date.day, args.get(first + 2, to_u8));
  return date;
}

// Hour, minute, second (unsigned 8-bit) and nanosecond from argument `first`
// on. The nanosecond's extractor names its argument itself.
template <size_t N>
PyResult<i18n::TimeOfDay> time_arguments(const BoundArgs<N>& args, size_t first) {
  i18n::TimeOfDay time;
  DRAVO_ASSIGN_OR_RETURN(time.hour, args.get(first, to_u8));
  DRAVO_ASSIGN_OR_RETURN(time.minute, args.get(first + 1, to_u8));
  DRAVO_ASSIGN_OR_RETURN(time.second, args.get(first + 2, to_u8));
  DRAVO_ASSIGN_OR_RETURN(time.nanosecond, extract_u32_arg(args[first + 3]));
  return time;
}

PyResult<Ref> compiled_catalog_format_date(PyObject* self, const BoundArgs<5>& args) {
  DRAVO_ASSIGN_OR_RETURN(ProfileCall call, profile_call(self, args));
  DRAVO_ASSIGN_OR_RETURN(i18n::IsoDate date, date_arguments(args, 2));
  return text_or_raise(i18n::format_date_with_profile(call.formats->date, call.locale, call.profile,
                                                      date.year, date.month, date.day));
}

PyResult<Ref> compiled_catalog_format_time(PyObject* self, const BoundArgs<6>& args) {
  DRAVO_ASSIGN_OR_RETURN(ProfileCall call, profile_call(self, args));
  DRAVO_ASSIGN_OR_RETURN(i18n::TimeOfDay time, time_arguments(args, 2));
  return text_or_raise(i18n::format_time_with_profile(call.formats->time, call.locale, call.profile,
                                                      time.hour, time.minute, time.second,
                                                      time.nanosecond));
}

PyResult<Ref> compiled_catalog_format_datetime(PyObject* self, const BoundArgs<12>& args) {
  DRAVO_ASSIGN_OR_RETURN(ProfileCall call, profile_call(self, args));
  DRAVO_ASSIGN_OR_RETURN(i18n::IsoDate date, date_arguments(args, 2));
  DRAVO_ASSIGN_OR_RETURN(i18n::TimeOfDay time, time_arguments(args, 5));
  i18n::ZoneArguments zone;
  DRAVO_ASSIGN_OR_RETURN(zone.time_zone, extract_str_arg(args[9], "time_zone"));
  DRAVO_ASSIGN_OR_RETURN(zone.offset_seconds, extract_offset_seconds_arg(args[10]));
  DRAVO_ASSIGN_OR_RETURN(zone.epoch_seconds, extract_epoch_seconds_arg(args[11]));
  return text_or_raise(i18n::format_datetime_with_profile(call.formats->datetime, call.locale,
                                                          call.profile, date, time, zone));
}

PyResult<Ref> compiled_catalog_parse_time_segments_json(PyObject* self, const BoundArgs<6>& args) {
  DRAVO_ASSIGN_OR_RETURN(ProfileCall call, profile_call(self, args));
  DRAVO_ASSIGN_OR_RETURN(std::string_view hour, args.get(2, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::string_view minute, args.get(3, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::optional<std::string_view> second,
                         args.get(4, to_optional_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::optional<std::string_view> day_period,
                         args.get(5, to_optional_str_view));
  return text_or_raise(i18n::parse_time_segments_json(call.formats->time, call.locale, call.profile,
                                                      hour, minute, second, day_period));
}

PyResult<Ref> compiled_catalog_parse_datetime_segments_json(PyObject* self,
                                                            const BoundArgs<9>& args) {
  DRAVO_ASSIGN_OR_RETURN(ProfileCall call, profile_call(self, args));
  i18n::DateTimeSegments segments;
  DRAVO_ASSIGN_OR_RETURN(segments.year, args.get(2, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(segments.month, args.get(3, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(segments.day, args.get(4, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(segments.hour, args.get(5, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(segments.minute, args.get(6, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(segments.second, args.get(7, to_optional_str_view));
  DRAVO_ASSIGN_OR_RETURN(segments.day_period, args.get(8, to_optional_str_view));
  return text_or_raise(i18n::parse_datetime_segments_json(call.formats->datetime, call.locale,
                                                          call.profile, segments));
}

PyMethodDef compiled_catalog_methods[] = {
    noargs_method<compiled_catalog_artifact_json>("artifact_json", "artifact_json($self)\n--\n\n"),
    fastcall_method<kBrowserArtifactJson, compiled_catalog_browser_artifact_json>(
        "browser_artifact_json", "browser_artifact_json($self, locale, request_json)\n--\n\n"),
    fastcall_method<kBrowserParserArtifactJson, compiled_catalog_browser_parser_artifact_json>(
        "browser_parser_artifact_json", "browser_parser_artifact_json($self, locale)\n--\n\n"),
    {"format",
     reinterpret_cast<PyCFunction>(
         reinterpret_cast<void (*)()>(&compiled_catalog_format_entry)),
     METH_FASTCALL | METH_KEYWORDS,
     "format($self, locale, message_id, args_json=\"{}\", attribute=None)\n--\n\n"},
    fastcall_method<kResolveJson, compiled_catalog_resolve_json>(
        "resolve_json",
        "resolve_json($self, locale, message_id, args_json=\"{}\", attribute=None)\n--\n\n"),
    fastcall_method<kResolveRichJson, compiled_catalog_resolve_rich_json>(
        "resolve_rich_json",
        "resolve_rich_json($self, locale, message_id, args_json, slot_names_json, "
        "attribute=None)\n--\n\n"),
    registry_method<kFormatNumber, &Formats::number, i18n::format_number_with_profile>(
        "format_number", "format_number($self, locale, profile, value)\n--\n\n"),
    registry_method<kParseNumberJson, &Formats::number, i18n::parse_number_json>(
        "parse_number_json", "parse_number_json($self, locale, profile, input)\n--\n\n"),
    registry_method<kFormatPercent, &Formats::percent, i18n::format_percent_with_profile>(
        "format_percent", "format_percent($self, locale, profile, value)\n--\n\n"),
    registry_method<kParsePercentJson, &Formats::percent, i18n::parse_percent_json>(
        "parse_percent_json", "parse_percent_json($self, locale, profile, input)\n--\n\n"),
    registry_method<kFormatCurrency, &Formats::currency, i18n::format_currency_with_profile>(
        "format_currency", "format_currency($self, locale, profile, value, currency)\n--\n\n"),
    fastcall_method<kFormatDate, compiled_catalog_format_date>(
        "format_date", "format_date($self, locale, profile, year, month, day)\n--\n\n"),
    registry_method<kParseDateJson, &Formats::date, i18n::parse_date_json>(
        "parse_date_json", "parse_date_json($self, locale, profile, input)\n--\n\n"),
    registry_method<kParseDateSegmentsJson, &Formats::date, i18n::parse_date_segments_json>(
        "parse_date_segments_json",
        "parse_date_segments_json($self, locale, profile, year, month, day)\n--\n\n"),
    fastcall_method<kFormatTime, compiled_catalog_format_time>(
        "format_time",
        "format_time($self, locale, profile, hour, minute, second, nanosecond)\n--\n\n"),
    registry_method<kParseTimeJson, &Formats::time, i18n::parse_time_json>(
        "parse_time_json", "parse_time_json($self, locale, profile, input)\n--\n\n"),
    fastcall_method<kParseTimeSegmentsJson, compiled_catalog_parse_time_segments_json>(
        "parse_time_segments_json",
        "parse_time_segments_json($self, locale, profile, hour, minute, second, "
        "day_period)\n--\n\n"),
    fastcall_method<kFormatDatetime, compiled_catalog_format_datetime>(
        "format_datetime",
        "format_datetime($self, locale, profile, year, month, day, hour, minute, second, "
        "nanosecond, time_zone, offset_seconds, epoch_seconds)\n--\n\n"),
    registry_method<kParseDatetimeJson, &Formats::datetime, i18n::parse_datetime_json>(
        "parse_datetime_json", "parse_datetime_json($self, locale, profile, input)\n--\n\n"),
    fastcall_method<kParseDatetimeSegmentsJson, compiled_catalog_parse_datetime_segments_json>(
        "parse_datetime_segments_json",
        "parse_datetime_segments_json($self, locale, profile, year, month, day, hour, minute, "
        "second, day_period)\n--\n\n"),
    registry_method<kFormatRelativeTime, &Formats::relative_time,
                    i18n::format_relative_time_with_profile>(
        "format_relative_time", "format_relative_time($self, locale, profile, value, unit)\n--\n\n"),
    fastcall_method<kFormatList, compiled_catalog_format_list>(
        "format_list", "format_list($self, locale, profile, values)\n--\n\n"),
    registry_method<kFormatUnit, &Formats::unit, i18n::format_unit_with_profile>(
        "format_unit", "format_unit($self, locale, profile, value, unit)\n--\n\n"),
    {nullptr, nullptr, 0, nullptr},
};
PyGetSetDef compiled_catalog_getset[] = {
    getter<compiled_catalog_schema_version>("schema_version"),
    getter<compiled_catalog_revision>("revision"),
    getter<compiled_catalog_formats_revision>("formats_revision"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyType_Slot compiled_catalog_slots[] = {
    {Py_tp_methods, compiled_catalog_methods},
    {Py_tp_getset, compiled_catalog_getset},
    {0, nullptr},
};
const ClassSpec kCompiledCatalog = {
    .name = "CompiledCatalog",
    .doc = "Immutable checked project catalog and runtime.",
    .basicsize = sizeof(Instance<CompiledCatalogRecord>),
    .dealloc = &dealloc_instance<CompiledCatalogRecord>,
    .slots = compiled_catalog_slots,
};
ClassCell compiled_catalog_cell;

}  // namespace

PyTypeObject* compiled_catalog_type_object() {
  return compiled_catalog_cell.get(kCompiledCatalog);
}

PyResult<Ref> new_compiled_catalog(std::string artifact_json, i18n::CatalogRuntime runtime) {
  return new_compiled_catalog(std::move(artifact_json),
                              std::make_shared<const i18n::CatalogRuntime>(std::move(runtime)));
}

PyResult<Ref> new_compiled_catalog(std::string artifact_json,
                                   std::shared_ptr<const i18n::CatalogRuntime> runtime) {
  return new_compiled_catalog(std::make_shared<const std::string>(std::move(artifact_json)),
                              std::move(runtime));
}

PyResult<Ref> new_compiled_catalog(std::shared_ptr<const std::string> artifact_json,
                                   std::shared_ptr<const i18n::CatalogRuntime> runtime) {
  ConstantTextCache none;
  return new_compiled_catalog(std::move(artifact_json), std::move(runtime), none);
}

PyResult<Ref> new_compiled_catalog(std::shared_ptr<const std::string> artifact_json,
                                   std::shared_ptr<const i18n::CatalogRuntime> runtime,
                                   ConstantTextCache& cache) {
  std::vector<ConstantTextCache::TableTexts> made;
  made.reserve(runtime->prepared.tables().size());
  for (const i18n::PreparedTables::Table& table : runtime->prepared.tables()) {
    auto earlier = std::find_if(cache.tables.begin(), cache.tables.end(),
                                [&](const auto& held) { return held.table == table.prepared; });
    if (earlier != cache.tables.end()) {
      made.push_back(*earlier);
      continue;
    }
    auto texts = std::make_shared<ConstantTexts>();
    texts->reserve(table.prepared->outputs.records().size());
    for (const i18n::PreparedOutput& output : table.prepared->outputs.records()) {
      if (!output.constant_text) {
        texts->emplace_back();
        continue;
      }
      // A text the host refuses gets no str here: format then meets the
      // refusal on the call, as it would without this table.
      PyResult<Ref> text = py_str(*output.constant_text);
      texts->push_back(text ? std::move(*text) : Ref());
    }
    made.push_back(ConstantTextCache::TableTexts{table.prepared, std::move(texts)});
  }
  std::vector<std::shared_ptr<const ConstantTexts>> constant_texts;
  constant_texts.reserve(made.size());
  for (const auto& table : made) constant_texts.push_back(table.texts);
  cache.tables = std::move(made);
  return wrap_new<CompiledCatalogRecord>(compiled_catalog_type_object(), std::move(artifact_json),
                                         std::move(runtime), std::move(constant_texts));
}

}  // namespace dravo::binding
