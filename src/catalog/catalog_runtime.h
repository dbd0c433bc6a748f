// The loaded runtime of one compile result, and its loader.
//
// load_compiled_artifact reads a compile result (compile_result.h) and checks
// again every fact the runtime relies on, in a fixed order, stopping at the
// first failure: schema and compiler version, the format registry and its
// digest, the artifact revision, the manifest (canonical locales, existing
// bundles, contracts that agree with interfaces, complete ownership), and
// the Fluent text of every bundle locale (it parses, defines nothing twice,
// and holds a valued message for every manifest entry). Every runtime
// operation then works from the CatalogRuntime; nothing is parsed again.
//
// Failures carry only a code and a message.
#ifndef DRAVO_CATALOG_CATALOG_RUNTIME_H_
#define DRAVO_CATALOG_CATALOG_RUNTIME_H_

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/compile_result.h"
#include "catalog/message_functions.h"
#include "catalog/message_plan.h"
#include "catalog/pointer_map.h"
#include "catalog/prepared_outputs.h"
#include "locale/format_registry.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

// A requested locale's manifest in a runtime: read-only, and shared with the
// runtime of a later compile that linked the locale the same way. It reads
// as the LocaleManifest it holds.
class SharedLocaleManifest {
 public:
  explicit SharedLocaleManifest(std::shared_ptr<const LocaleManifest> outputs)
      : outputs_(std::move(outputs)) {}
  operator const LocaleManifest&() const { return *outputs_; }
  const std::shared_ptr<const LocaleManifest>& shared() const { return outputs_; }
  LocaleManifest::const_iterator find(std::string_view output) const { return outputs_->find(output); }
  LocaleManifest::const_iterator begin() const { return outputs_->begin(); }
  LocaleManifest::const_iterator end() const { return outputs_->end(); }
  size_t size() const { return outputs_->size(); }
  bool empty() const { return outputs_->empty(); }
  bool operator==(const LocaleManifest& other) const { return *outputs_ == other; }

 private:
  std::shared_ptr<const LocaleManifest> outputs_;
};

// Requested locale -> its manifest.
using RuntimeManifest = std::map<std::string, SharedLocaleManifest, std::less<>>;
bool operator==(const RuntimeManifest& runtime, const Manifest& manifest);

// What a message call needs of one output, found once by the loader.
struct PreparedOutput {
  const ManifestEntry* entry;
  const RuntimeBundle* bundle;
  const fluent::Message* message;  // the internal message, with a value
  const MessagePlan* plan;         // null: the bundle formats the message
  // The whole text, for an output without parameters whose plan is one
  // text: what every call with no arguments gives.
  const std::string* constant_text;
};

// The prepared outputs of one requested locale: read-only once built, and
// shared with the runtime of a later compile that keeps the locale's
// manifest and every bundle its outputs select (the very same objects), as
// nothing found or planned for them could differ there. A recompile so
// prepares again only the locales that a change reaches. The table holds
// what its records point into (manifest, bundles, plans), so none of it
// can go before the table does.
struct PreparedLocale {
  // (locale, output id) -> the output's entry, bundle, message and plan,
  // keyed by the output id alone (the locale part is empty): a hashed
  // lookup touches less memory than the ordered manifest, which matters
  // when calls go to many different outputs.
  PreparedOutputs<PreparedOutput> outputs;
  // By index of `outputs`: the plan the output holds (null: none), which
  // a later table takes over with the output.
  std::vector<std::shared_ptr<const MessagePlan>> plans;
  std::shared_ptr<const LocaleManifest> manifest;
  // The bundles the outputs select, each once, by bundle locale.
  std::vector<std::pair<std::string, std::shared_ptr<const RuntimeBundle>>> bundles;
  // Slot parameter name -> its SHA-256 (hexadecimal), for every Slot of
  // the outputs' contracts.
  std::map<std::string, std::string, std::less<>> slot_name_digests;
};

// Requested locale -> its prepared outputs.
class PreparedTables {
 public:
  struct Table {
    std::string locale;
    std::shared_ptr<const PreparedLocale> prepared;
  };

  // No record in any table (as for a runtime not made by the loader).
  bool empty() const { return records_ == 0; }
  size_t size() const { return records_; }  // records in all
  std::span<const Table> tables() const { return tables_; }

  // The table of a locale, or null.
  const PreparedLocale* table(std::string_view locale) const {
    const Table* found = find_table(locale);
    return found ? found->prepared.get() : nullptr;
  }
  // The same table as it is shared, or null.
  std::shared_ptr<const PreparedLocale> shared_table(std::string_view locale) const {
    const Table* found = find_table(locale);
    return found ? found->prepared : nullptr;
  }
  // Where a record lies: the position of its table in tables() and its
  // index there.
  struct Position {
    size_t table;
    size_t index;
  };
  // The record of (locale, output), compared by exact bytes, and where it
  // lies in `*at` when asked; null when absent.
  const PreparedOutput* find(std::string_view locale, std::string_view output,
                             Position* at = nullptr) const {
    const Table* found = find_table(locale);
    if (!found) return nullptr;
    const PreparedOutput* record = found->prepared->outputs.find({}, output);
    if (record && at) {
      *at = Position{static_cast<size_t>(found - tables_.data()),
                     found->prepared->outputs.index_of(record)};
    }
    return record;
  }

  // Adds the table of a locale not added before.
  void add(std::string locale, std::shared_ptr<const PreparedLocale> prepared) {
    const size_t count = prepared->outputs.records().size();
    sorted_ = sorted_ && (tables_.empty() || tables_.back().locale < locale);
    tables_.push_back(Table{std::move(locale), std::move(prepared)});
    records_ += count;
  }

 private:
  static constexpr size_t kScannedTables = 8;

  // Most catalogs have a few locales: a scan of their names, which lie side
  // by side, costs less than a hashed lookup. Past a few, tables added in
  // locale order (as the manifest orders them) are searched by halves.
  const Table* find_table(std::string_view locale) const {
    if (sorted_ && tables_.size() > kScannedTables) {
      auto found = std::lower_bound(
          tables_.begin(), tables_.end(), locale,
          [](const Table& table, std::string_view name) { return table.locale < name; });
      return found != tables_.end() && found->locale == locale ? &*found : nullptr;
    }
    for (const Table& table : tables_) {
      if (table.locale.size() == locale.size() && std::string_view(table.locale) == locale) return &table;
    }
    return nullptr;
  }

  std::vector<Table> tables_;
  size_t records_ = 0;
  bool sorted_ = true;  // every table added after those of smaller locales
};

// Every artifacts text in key order, as if joined with "\n": the text the
// Slot-marker collision test searches. Views into the runtime's artifacts,
// each with whether it holds kSlotMarkerPrefix, found once for a text and
// taken over by a later runtime that keeps the text: a recompile neither
// joins nor searches again the texts it kept. A marker holds no "\n", so it
// occurs in the joined text exactly when it occurs in one of the texts.
class CatalogCorpus {
 public:
  struct Piece {
    std::string_view key;
    std::string_view text;
    bool has_slot_prefix;
  };

  // Whether the joined text is empty.
  bool empty() const { return pieces_.empty() || (pieces_.size() == 1 && pieces_[0].text.empty()); }
  // Whether the joined text is `joined`.
  bool operator==(std::string_view joined) const;
  std::span<const Piece> pieces() const { return pieces_; }
  // The piece of a key, or null.
  const Piece* find(std::string_view key) const;

  // Appends a text, after those of smaller keys.
  void add(std::string_view key, std::string_view text, bool has_slot_prefix) {
    pieces_.push_back(Piece{key, text, has_slot_prefix});
  }

 private:
  std::vector<Piece> pieces_;
};

struct CatalogRuntime {
  CatalogRuntime() = default;
  // Moved, never copied: a copy's corpus would view the original's texts.
  CatalogRuntime(CatalogRuntime&&) = default;
  CatalogRuntime& operator=(CatalogRuntime&&) = default;
  CatalogRuntime(const CatalogRuntime&) = delete;
  CatalogRuntime& operator=(const CatalogRuntime&) = delete;

  std::string revision;
  // Views into artifacts, which stay in place when the runtime is moved.
  CatalogCorpus corpus;
  std::string formats_revision;
  FormatRegistrySpec formats;  // validated
  RuntimeManifest manifest;
  StringMap artifacts;  // bundle locale -> generated Fluent text
  // Read-only once loaded, and shared with the runtime of a later compile
  // whose bundle of the same locale has the same text and registry. When
  // only some entries of the text changed, the later bundle shares the
  // parsed entries of the others instead.
  std::map<std::string, std::shared_ptr<const RuntimeBundle>, std::less<>> bundles;
  // Requested locale -> the outputs' entry, bundle, message and plan.
  // Empty for a runtime not made by the loader.
  PreparedTables prepared;
  // The plans the loader made, one per internal message and contract (null:
  // the bundle formats the message). The contracts point into manifest;
  // the plans stay in place when the runtime is moved, and are shared, with
  // their bundle, by a later runtime. An output that a later runtime takes
  // over whole, or whose unchanged message it finds in a bundle made from
  // this one's, holds its plan through its PreparedLocale. Nearly every
  // message has one contract, which its record holds without a list of its
  // own.
  struct MadePlan {
    const StringMap* contract;
    std::shared_ptr<const MessagePlan> plan;
  };
  struct MadePlans {
    MadePlan first{nullptr, nullptr};  // contract null: nothing made yet
    std::vector<MadePlan> others;
  };
  // The records by message. Hashed in one array (PointerMap): an ordered map
  // of tens of thousands of messages spends its lookups on cache misses,
  // more of them the larger it grows, and a node-based one a block for each
  // message. A slot holds the record's index, not the record: sixteen bytes
  // instead of sixty, so that the array, which lookups read at random,
  // spans a fraction of the cache lines, while the records lie side by side
  // in the order they were made, as a load makes and reads them.
  class PlansByMessage {
   public:
    // The message's record, or null.
    const MadePlans* find(const fluent::Message* message) const {
      const size_t* index = index_.find(message);
      return index ? &records_[*index - 1] : nullptr;
    }
    // The message's record (not null), empty when new; it holds until the
    // next call.
    MadePlans& at(const fluent::Message* message) {
      size_t& index = index_.at(message);
      if (index == 0) {
        records_.emplace_back();
        index = records_.size();
      }
      return records_[index - 1];
    }
    // Room for `count` messages without growing again.
    void reserve(size_t count) {
      index_.reserve(count);
      records_.reserve(count);
    }

   private:
    PointerMap<fluent::Message, size_t> index_;  // 1 + the index in records_
    std::vector<MadePlans> records_;
  };
  PlansByMessage plans;
  // Whether corpus holds "__DRAVO_SLOT_", without which no Slot marker can
  // occur in it.
  bool corpus_has_slot_prefix = false;
  // The SHA-256 (hexadecimal) of every Slot parameter's name, which every
  // marker for that Slot holds.
  std::map<std::string, std::string, std::less<>> slot_name_digests;
};

// Errors, in the order they are checked: I18N_ARTIFACT_JSON,
// I18N_ARTIFACT_VERSION, I18N_COMPILER_VERSION, the registry's validation
// codes, I18N_FORMAT_REVISION, I18N_ARTIFACT_REVISION, I18N_LOCALE_INVALID,
// I18N_LOCALE_NONCANONICAL, I18N_ARTIFACT_MANIFEST, I18N_ARTIFACT_INTERFACE,
// I18N_ARTIFACT_LOCALE, I18N_PLURAL_DATA, I18N_ARTIFACT_SOURCE,
// I18N_ARTIFACT_CONFLICT, and I18N_ARTIFACT_MANIFEST for a manifest entry
// whose internal message is missing or has no value.
I18nResult<CatalogRuntime> load_compiled_artifact(std::string_view text);

// The same for a compile result whose writer has just digested its revision
// from the written text itself: every check but I18N_ARTIFACT_REVISION, whose
// second digest of the whole artifact could only agree.
I18nResult<CatalogRuntime> load_digested_artifact(std::string_view text);

// The same for the records of such a result, as reading its text back would
// give them: nothing is read again. Bundles whose locale, text and registry
// equal those of `previous` (a runtime that must stay alive until this one
// is built) are shared with it, with the plans made over them, instead of
// being parsed and planned again. So are the manifests of `unchanged`
// locales, which the caller vouches are those of `previous` and whose
// entries in `result` are left empty; they passed the manifest checks there,
// and their bundles are in `result`. A locale that keeps its manifest shares
// its PreparedLocale too when it selects the same bundles, and takes its
// records over when some of them were remade, preparing again only the
// outputs whose messages may reach a replaced entry.
I18nResult<CatalogRuntime> runtime_of_digested_result(
    CompileResult result, const CatalogRuntime* previous,
    const std::set<std::string, std::less<>>& unchanged = {});

// Fails unless `locale` parses as BCP 47 and is written exactly as its CLDR
// canonical form: I18N_LOCALE_INVALID "{subject} contains invalid locale
// {quoted}: {why}", I18N_LOCALE_NONCANONICAL "{subject} must use canonical
// locale {quoted canonical}, got {quoted locale}".
I18nResult<void> check_canonical_locale(std::string_view locale, std::string_view subject);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_CATALOG_RUNTIME_H_
