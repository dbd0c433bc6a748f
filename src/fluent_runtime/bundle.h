// A Fluent message bundle: the messages and terms of one locale, the
// functions their patterns may call, and pattern formatting.
//
//   Bundle bundle("en");
//   bundle.set_use_isolating(false);
//   bundle.add_function("UPPER", upper);
//   auto overrides = bundle.add_resource(fluent::parse_resource(text).resource);
//   std::vector<FormatError> errors;
//   std::string text = bundle.format_pattern(*bundle.get_message("hello")->value,
//                                            {{"name", Value::text("Ana")}}, errors);
//
// Formatting follows the Fluent resolution rules. A reference that cannot be
// resolved records an error and is shown as its stand-in ("{$name}",
// "{-term}", "{NAME()}", "{???}" for a cycle). A function that answers an
// error value is shown as "NAME()" and records nothing. A select expression
// takes the variant whose key equals the selector's text, or, for a number
// selector, whose number key equals it or whose identifier key names its
// plural category; otherwise, and for an error selector, the default.
// A term sees only the named arguments of its reference (a missing one is
// shown as "{$name}" without an error); as in the reference runtimes, that
// scope is not restored after a term referenced inside another term.
//
// One formatting call writes at most kMaxPlaceables placeables in all
// (referenced messages, terms and chosen variants included); the next one
// records kTooManyPlaceables and ends the call. Expressions, selects and
// references nest at most kMaxDepth deep, so no pattern can exhaust the
// stack; a nested placeable counts no level of its own. Every reference and
// every select outside a call stands in a placeable that counts toward
// kMaxPlaceables, so patterns whose call arguments are variables and
// literals (as compiled catalogs write them) stop at that limit first,
// however deep the parser let them nest.
#ifndef DRAVO_FLUENT_RUNTIME_BUNDLE_H_
#define DRAVO_FLUENT_RUNTIME_BUNDLE_H_

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fluent/syntax_tree.h"
#include "fluent_runtime/entry_table.h"
#include "fluent_runtime/value.h"

namespace dravo::fluent_runtime {

inline constexpr std::size_t kMaxPlaceables = 100;
inline constexpr std::size_t kMaxDepth = 512;

// Named arguments of one call, in call order. The names point into the
// pattern being formatted and live as long as the call.
using NamedValues = std::vector<std::pair<std::string_view, Value>>;

// A function callable from patterns: positional values in call order and
// named values; answers a value (Value::error() for a refusal).
using Function = std::function<Value(std::span<const Value> positional, const NamedValues& named)>;

// The plural category ("one", "other", ...) of a number shown as the given
// plain decimal text; nothing when the category cannot be told.
using PluralCategory = std::function<std::optional<std::string>(std::string_view decimal)>;

// Variable name (without "$") -> value.
using Arguments = std::map<std::string, Value, std::less<>>;

struct FormatError {
  enum class Kind {
    kUnknownMessage,    // id: the message id
    kUnknownAttribute,  // id: "message.attribute"
    kUnknownTerm,       // id: the term id without "-"
    kUnknownVariable,   // id: the variable name
    kUnknownFunction,   // id: the function name
    kNoValue,           // id: a referenced message without value
    kCyclic,            // id: empty
    kTooManyPlaceables, // id: empty
    kTooDeep,           // id: empty
  };
  Kind kind;
  std::string id;
  bool operator==(const FormatError&) const = default;
};

// An entry of an added resource whose id the bundle already held; the first
// definition stays.
struct OverrideError {
  bool term = false;
  std::string id;
  bool operator==(const OverrideError&) const = default;
};

// Structured forms inside rendered error lists:
//   FormatError { kind: UnknownVariable, id: "name" }
//   OverrideError { kind: Message, id: "hello" }
std::string debug_string(const FormatError& error);
std::string debug_string(const OverrideError& error);

// "[" + the items' debug strings joined with ", " + "]".
template <typename Error>
std::string debug_list(std::span<const Error> errors) {
  std::string out = "[";
  for (std::size_t i = 0; i < errors.size(); ++i) {
    if (i) out += ", ";
    out += debug_string(errors[i]);
  }
  return out + "]";
}

class Bundle {
 public:
  explicit Bundle(std::string locale) : locale_(std::move(locale)) {}
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;
  Bundle(Bundle&&) = default;
  Bundle& operator=(Bundle&&) = default;

  const std::string& locale() const { return locale_; }

  // Whether placeables are wrapped in U+2068 ... U+2069 (on by default):
  // those of patterns with more than one element, except message and term
  // references and string literals.
  void set_use_isolating(bool on) { use_isolating_ = on; }
  bool use_isolating() const { return use_isolating_; }

  // False, changing nothing, when a function of that name exists.
  bool add_function(std::string name, Function function);
  const Function* get_function(std::string_view name) const;

  // Takes the very functions of `other` in place of its own: afterwards
  // both answer the same Function objects. For a bundle made like `other`,
  // whose functions would behave alike.
  void share_functions_of(const Bundle& other) { functions_ = other.functions_; }
  bool shares_functions_with(const Bundle& other) const { return functions_ == other.functions_; }

  // Chooses identifier variant keys for number selectors.
  void set_plural_category(PluralCategory category) { plural_category_ = std::move(category); }
  const PluralCategory& plural_category() const { return plural_category_; }

  // Adds the messages and terms of a resource (comments and junk are
  // ignored); an id already present is reported and keeps its first entry.
  std::vector<OverrideError> add_resource(fluent::Resource resource);

  // Entries shared between bundles. A bundle holds the resources its
  // entries live in; resources are immutable once added, so another
  // bundle may hold the same ones and add some of their entries:
  //
  //   next.hold_resources_of(previous);
  //   next.add_entry(*previous.get_message("a"));  // an entry of a held resource
  //
  // hold_resource adds no entry; add_entry adds a message or term of a held
  // resource as add_resource would, reporting an id already present.
  void hold_resource(std::shared_ptr<const fluent::Resource> resource);
  void hold_resources_of(const Bundle& other);
  std::optional<OverrideError> add_entry(const fluent::Message& message);
  std::optional<OverrideError> add_entry(const fluent::Term& term);
  // Takes the entries of `other`, a bundle whose resources this one holds,
  // in place of its own; replace_entry then puts an entry of a held
  // resource in place of the one of its id, false when there is none.
  // Neither bundle's entries change with the other's afterwards; the ids
  // are shared, not copied, until one of the bundles adds an entry.
  void copy_entries_of(const Bundle& other);
  bool replace_entry(const fluent::Message& message);
  bool replace_entry(const fluent::Term& term);
  // An empty bundle made like `other`: its locale, isolation and plural
  // categories, and the very functions of `other` (share_functions_of).
  static Bundle like(const Bundle& other);
  // The resources held, and the entries (messages and terms) they contain.
  std::size_t held_resources() const { return resources_.size(); }
  std::size_t held_entries() const { return held_entries_; }
  std::size_t entries() const { return messages_.size() + terms_.size(); }

  const fluent::Message* get_message(std::string_view id) const;
  const fluent::Term* get_term(std::string_view id) const;  // id without "-"

  // Brings into the cache what get_message(id) and a walk of the message's
  // value read first, in four steps, each of which reads what the step
  // before brought: the slot of the id, then the message, then its id's
  // text and the value's elements, then the expressions of the first
  // placeables among them. A caller about to look up many ids of a large
  // bundle in no order of the bundle's takes each id through the steps
  // some lookups apart, so that the cache misses of several lookups
  // overlap instead of stalling one after the other. Each step takes the
  // id's hash (id_hash), found once for all four. Changes nothing.
  static constexpr int kPrefetchSteps = 4;
  static std::size_t id_hash(std::string_view id) { return EntryTable<fluent::Message>::hash_of(id); }
  void prefetch_message(std::size_t id_hash, int step) const;

  // Formats a pattern of this bundle's resources with the arguments,
  // appending the errors met. The text is complete only without errors.
  std::string format_pattern(const fluent::Pattern& pattern, const Arguments& arguments,
                             std::vector<FormatError>& errors) const;

 private:
  std::string locale_;
  bool use_isolating_ = true;
  // Shared with the bundles that took this bundle's functions; copied
  // before a function is added to a shared table.
  using Functions = std::map<std::string, Function, std::less<>>;
  std::shared_ptr<Functions> functions_ = std::make_shared<Functions>();
  PluralCategory plural_category_;
  // Entries point into the resources, which never change once added.
  std::vector<std::shared_ptr<const fluent::Resource>> resources_;
  std::size_t held_entries_ = 0;
  // The entries of one kind by id (EntryTable). A bundle remade from
  // another to replace a few of tens of thousands of entries shares the
  // other's table of ids and notes its replacements apart, where lookups
  // look first: copying every id would cost more than the rest of the
  // remake. Replacements are merged into a table of their own once they
  // grow to a part of it, so a chain of remakes costs no more in all than
  // copying the ids now and then.
  template <typename Entry>
  class Entries {
   public:
    std::size_t size() const { return ids_ ? ids_->size() : 0; }
    const Entry* find(std::string_view id) const {
      if (!replaced_.empty()) {
        if (const Entry* entry = replaced_.find(id)) return entry;
      }
      return ids_ ? ids_->find(id) : nullptr;
    }
    // The table a lookup ends in, mostly; null when there is none.
    const EntryTable<Entry>* shared_ids() const { return ids_.get(); }
    // False, changing nothing, when the entry's id is present.
    bool add(const Entry* entry) {
      if (find(entry->id.name.text())) return false;
      own();
      ids_->put(entry);
      return true;
    }
    // False, changing nothing, when the entry's id is absent.
    bool replace(const Entry* entry);
    void share(const Entries& other);
    // Room for `count` more entries.
    void reserve_more(std::size_t count) {
      if (count == 0) return;
      own();
      ids_->reserve(ids_->size() + count);
    }

   private:
    // Makes ids_ a table of this bundle's alone, holding the replacements.
    void own();

    std::shared_ptr<EntryTable<Entry>> ids_;  // shared with other bundles: never changed
    EntryTable<Entry> replaced_;              // ids of ids_, with the entries put in their place
  };
  Entries<fluent::Message> messages_;
  Entries<fluent::Term> terms_;
};

// The attribute of a message or term by exact name, or null.
const fluent::Pattern* find_attribute(const std::vector<fluent::Attribute>& attributes,
                                      std::string_view name);

}  // namespace dravo::fluent_runtime

#endif  // DRAVO_FLUENT_RUNTIME_BUNDLE_H_
