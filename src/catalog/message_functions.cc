/*
 * Implements the four functions that generated catalog text calls, and the bundle that registers
 * them. Each function reads its arguments' text through text_of (a text value's own text, or a
 * number's argument text), checks it, and answers either a text value or the error value; named
 * arguments are found by a linear scan. NUMBER loads the locale's number symbols once, when it is
 * created, and every call uses them. DRAVO_PLURAL holds cardinal and ordinal rules and tries exact
 * keys before plural categories. create_runtime_bundle registers all four in a bundle with
 * Fluent's own isolation off.
 */
#include "catalog/message_functions.h"

#include <memory>
#include <optional>
#include <utility>

#include "catalog/catalog_values.h"
#include "common/panic.h"
#include "locale/number_format.h"
#include "locale/number_symbols.h"

namespace dravo::i18n {
namespace {

using fluent_runtime::NamedValues;
using fluent_runtime::Value;

// Wraps text in U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE.
std::string isolated(std::string_view text) {
  std::string out = "\u2068";
  out += text;
  out += "\u2069";
  return out;
}

// The text of a value, when it has one: a text value's own text, or a
// number's text written into `storage`.
std::optional<std::string_view> text_of(const Value* value, std::string& storage) {
  if (!value) return std::nullopt;
  if (auto text = value->text_if()) return *text;
  auto converted = value->argument_text();
  if (!converted) return std::nullopt;
  // The returned view points into the caller's storage, so each argument read needs a storage
  // string of its own.
  storage = std::move(*converted);
  return storage;
}

// The text of the first positional argument, when there is one with text.
std::optional<std::string_view> first_text(std::span<const Value> positional, std::string& storage) {
  // Extra positional arguments are ignored; only the first is read.
  return text_of(positional.empty() ? nullptr : &positional[0], storage);
}

const Value* named_value(const NamedValues& named, std::string_view name) {
  // When a name repeats, the first pair with that name wins.
  for (const auto& [key, value] : named) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::optional<std::string_view> named_text(const NamedValues& named, std::string_view name,
                                           std::string& storage) {
  return text_of(named_value(named, name), storage);
}

// The text after the first ":" of the first exact item whose key matches
// `value`; nothing when none matches; an error (the outer nullopt) when an
// item has no ":".
std::optional<std::optional<std::string>> match_exact(std::string_view exact,
                                                      std::string_view value) {
  while (true) {
    std::size_t comma = exact.find(',');
    std::string_view item = exact.substr(0, comma);
    std::size_t colon = item.find(':');
    // An empty exact string is one empty item with no colon, so it is an error, as is any item
    // without a colon before the match; items after a match are never checked.
    if (colon == std::string_view::npos) return std::nullopt;
    // Keys are canonicalized like the value, so key 2.0 matches value 2, and a key that is no
    // decimal literal never matches. For exact "2:pair,3:trio" and value 3, item 2:pair misses,
    // the text up to its comma is dropped, and 3:trio answers "trio".
    auto key = canonicalize_decimal_literal(item.substr(0, colon));
    if (key && *key == value) return std::optional<std::string>(std::string(item.substr(colon + 1)));
    if (comma == std::string_view::npos) return std::optional<std::string>();
    exact.remove_prefix(comma + 1);
  }
}

}  // namespace

Value dravo_text_function(std::span<const Value> positional, const NamedValues& named) {
  // Any named argument refuses the call.
  if (!named.empty()) return Value::error({});
  std::string storage;
  auto text = first_text(positional, storage);
  // A bidi control, U+2069 among them, could close the isolate early, so such text is refused, and
  // so is text holding a paragraph boundary.
  if (!text || contains_bidi_control(*text) || contains_paragraph_boundary(*text)) {
    return Value::error({});
  }
  return Value::text(isolated(*text));
}

Value slot_function(std::span<const Value> positional, const NamedValues& named) {
  if (!named.empty()) return Value::error({});
  std::string storage;
  auto text = first_text(positional, storage);
  if (!text || !has_slot_marker_shape(*text)) return Value::error({});
  // A borrowed text outlives this call; anything else is copied.
  if (positional[0].borrowed()) return Value::borrow(positional[0]);
  return Value::text(std::string(*text));
}

fluent_runtime::Function number_function(FormatRegistrySpec registry, std::string locale) {
  // The locale's data is loaded once, here; a call then does what
  // format_number_with_profile does with it (profile, value, digits), and
  // any failure along the way is the error value.
  auto symbols = std::make_shared<const I18nResult<NumberSymbols>>(
      [&]() -> I18nResult<NumberSymbols> {
        auto locale_id = parse_format_locale(locale);
        if (!locale_id) return std::unexpected(std::move(locale_id.error()));
        return load_number_symbols(*locale_id, "number", "");
      }());
  // The symbols are held by a shared pointer, so copies of the function share one load.
  return [registry = std::move(registry), symbols = std::move(symbols)](
             std::span<const Value> positional, const NamedValues& named) -> Value {
    std::string value_storage, profile_storage;
    auto value = first_text(positional, value_storage);
    if (!value) return Value::error({});
    auto profile = named_text(named, "profile", profile_storage);
    // profile must be present, must have text, and must be the only named argument.
    if (!profile || named.size() != 1) return Value::error({});
    // The profile is only looked up in registry.number; the formatting below uses the locale's
    // symbols and the parsed decimal.
    if (!find_number_profile(registry.number, *profile) || !*symbols) return Value::error({});
    auto decimal = parse_format_value(*value);
    if (!decimal) return Value::error({});
    return Value::text(isolated(format_exact_decimal(**symbols, *decimal)));
  };
}

fluent_runtime::Function plural_function(PluralRules cardinal, PluralRules ordinal) {
  return [cardinal = std::move(cardinal), ordinal = std::move(ordinal)](
             std::span<const Value> positional, const NamedValues& named) -> Value {
    // Only mode and exact are accepted; any other name refuses the whole call.
    for (const auto& [name, value] : named) {
      if (name != "mode" && name != "exact") return Value::error({});
    }
    std::string text_storage, exact_storage, mode_storage;
    auto text = first_text(positional, text_storage);
    if (!text) return Value::error({});
    auto exact = named_text(named, "exact", exact_storage);
    // mode is cardinal when absent or without text.
    std::string_view mode = named_text(named, "mode", mode_storage).value_or("cardinal");
    auto value = canonicalize_decimal_literal(*text);
    if (!value) return Value::error({});
    // Exact keys are tried before mode is checked, so an unknown mode still answers a matching
    // exact key, while a malformed exact list fails even with a valid mode.
    if (exact) {
      auto matched = match_exact(*exact, *value);
      if (!matched) return Value::error({});
      if (*matched) return Value::text(std::move(**matched));
    }
    const PluralRules* rules = mode == "ordinal"    ? &ordinal
                               : mode == "cardinal" ? &cardinal
                                                    : nullptr;
    if (!rules) return Value::error({});
    // select gets the canonical decimal, so 1.0 selects like 1.
    auto category = rules->select(*value);
    if (!category) return Value::error({});
    return Value::text(std::move(*category));
  };
}

I18nResult<RuntimeBundle> create_runtime_bundle(std::string_view language_id,
                                                const LocaleId& locale,
                                                const FormatRegistrySpec& registry) {
  RuntimeBundle bundle{std::string(language_id)};
  bundle.set_use_isolating(false);
  // These names are registered on a fresh bundle, where failure is not expected, so it panics
  // rather than returning an error.
  if (!bundle.add_function("DRAVO_TEXT", dravo_text_function)) panic("DRAVO_TEXT registration failed");
  if (!bundle.add_function("SLOT", slot_function)) panic("SLOT registration failed");
  // The function outlives this call, so it takes a cloned registry and the locale as text rather
  // than the references passed in.
  if (!bundle.add_function("NUMBER", number_function(clone_format_registry(registry), to_string(locale)))) {
    panic("NUMBER registration failed");
  }
  auto cardinal = load_plural_rules(locale, PluralKind::kCardinal);
  // Plural data failures are returned; the partly built bundle is dropped.
  if (!cardinal) return std::unexpected(std::move(cardinal.error()));
  auto ordinal = load_plural_rules(locale, PluralKind::kOrdinal);
  if (!ordinal) return std::unexpected(std::move(ordinal.error()));
  if (!bundle.add_function("DRAVO_PLURAL", plural_function(*cardinal, *ordinal))) {
    panic("DRAVO_PLURAL registration failed");
  }
  // Number literals used as selectors choose categories like any Fluent bundle.
  bundle.set_plural_category([rules = *cardinal](std::string_view decimal) { return rules.select(decimal); });
  return bundle;
}

}  // namespace dravo::i18n
