// The generated Fluent text of every bundle of one compile, line by line.
//
// Linking enters one line per internal id into the bundle of its locale; a
// second line under the same id must be the same line, or the compile fails
// with I18N_INTERNAL_ID_COLLISION. Once linking is over, artifacts() joins
// each bundle's lines in internal-id order and notes where each line begins,
// which is what the source maps locate generated operations by.
//
//   BundleTexts texts;
//   DRAVO_TRY(texts.enter(line, &line.line));   // while linking
//   texts.leave_out(&reused);                    // bundles copied from before
//   DRAVO_TRY(texts.settle(earlier));
//   StringMap artifacts = texts.artifacts(earlier);
//   const BundleLine* entry = texts.find(bundle, internal_id);
//
// Lines of replayed records whose bundle no locale linked now has entered
// yet wait (wait_or_enter): they are entered, in the order they came, before
// the first line that a locale linked now enters into their bundle, or by
// settle() when the bundle is not left out. A bundle left out keeps the text
// it had in the compile that left the records.
#ifndef DRAVO_CATALOG_COMPILER_BUNDLE_TEXTS_H_
#define DRAVO_CATALOG_COMPILER_BUNDLE_TEXTS_H_

#include <map>
#include <memory>
#include <memory_resource>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalog_compiler/catalog_linker.h"
#include "fluent_runtime/entry_table.h"

namespace dravo::i18n {

// One entry of a bundle: its line and, once the bundle texts are joined,
// where the line begins in its text and its place among all entries in
// (bundle locale, internal id) order.
struct BundleLine {
  std::shared_ptr<const std::string> shared;  // the line, unless a record holds it
  std::string_view line;  // into `shared` or that record
  size_t offset = 0;
  size_t rank = 0;
};

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The entries of one bundle by internal id, in an EntryTable: slots of an
// id's hash and its entry side by side, where a node-based map of tens of
// thousands of ids reads a bucket, the node before the bucket's first and
// the node. The entries come from an arena (which must outlive the table)
// and stay in place as the table grows; the table ends their lives, in the
// order they were entered, which is the order they lie in, as do the lines
// they hold, and the arena frees them at once. An entry's id must live as
// long as the entry: the table copies no id.
class BundleLines {
 public:
  explicit BundleLines(std::pmr::memory_resource* arena) : arena_(arena) {}
  BundleLines(const BundleLines&) = delete;
  BundleLines& operator=(const BundleLines&) = delete;
  ~BundleLines();

  size_t size() const { return entered_.size(); }
  // The entry under `id`, or null.
  BundleLine* find(std::string_view id) const;
  // The entry under `id`, default-made when absent, and whether it was.
  std::pair<BundleLine*, bool> try_emplace(std::string_view id);
  // Calls `visit(id, entry)` for every entry, in the order entered.
  template <typename Visit>
  void each(Visit&& visit) const {
    for (Entry* entry : entered_) visit(entry->id, entry->line);
  }

 private:
  struct Entry {
    std::string_view id;
    BundleLine line;
  };
  struct IdOf {
    std::string_view operator()(const Entry* entry) const { return entry->id; }
  };

  std::pmr::memory_resource* arena_;
  fluent_runtime::EntryTable<Entry, IdOf> ids_;
  std::vector<Entry*> entered_;
};

class BundleTexts {
 public:
  BundleTexts() = default;
  BundleTexts(const BundleTexts&) = delete;
  BundleTexts& operator=(const BundleTexts&) = delete;

  // The entry of the line, which is new or equal to the line entered under
  // the id before. With `shared`, the entry may share the text it holds;
  // without, the line must outlive the texts (a record's line).
  I18nResult<const BundleLine*> enter(const LinkedLocale::Line& line,
                                      const std::shared_ptr<const std::string>* shared = nullptr);
  // As enter() for a line of a replayed record, which waits while no line
  // was entered into its bundle.
  I18nResult<void> wait_or_enter(const LinkedLocale::Line& line);

  // The bundles whose texts and source-map entries the result copies from
  // the compile that left the records (null: none).
  void leave_out(const std::set<std::string, std::less<>>* bundles) { left_out_ = bundles; }
  bool is_left_out(std::string_view locale) const {
    return left_out_ && left_out_->contains(locale);
  }
  bool names_only_left_out(const LinkedLocale& record) const;

  // Enters the waiting lines of every bundle that is not left out or that
  // `earlier` lacks. Called before artifacts().
  I18nResult<void> settle(const StringMap* earlier);
  // Joins each bundle's lines in internal-id order, and notes where each
  // line begins: the line, not the first occurrence of its id, locates the
  // entry, as authored text may spell an internal id too. A bundle left out
  // has the text it had in `earlier`, the artifacts of the compile whose
  // source-map entries the result copies: the same lines fill it as then.
  // Its entries need no place, as no source-map entry reads them.
  StringMap artifacts(const StringMap* earlier = nullptr);

  // The entry under `id` in the bundle, or null.
  const BundleLine* find(std::string_view locale, std::string_view id) const;
  // The entries of a bundle joined by artifacts(), ascending by internal id.
  using Ordered = std::vector<std::pair<std::string_view, BundleLine*>>;
  const Ordered& ordered(std::string_view bundle) const { return ordered_lines_.at(bundle); }

 private:
  // Enters the lines waiting for the bundle, if any.
  I18nResult<void> wake(std::string_view bundle);

  // Hashed by internal id: an ordered map of tens of thousands of lines
  // spends its lookups on cache misses, more of them the larger it grows.
  // The lines are put in id order once, when the texts are joined; the
  // entries stay in place as the tables grow. Entries are never removed:
  // they come from an arena, freed at once with the texts. A key views the
  // id that begins the entry's own line ("id = ..."), which lives as long
  // as the entry: no id is copied into a block of its own.
  using Entries = std::map<std::string, BundleLines, std::less<>>;
  std::pmr::monotonic_buffer_resource entry_arena_;  // for the entries of bundles_
  Entries bundles_;
  std::map<std::string_view, Ordered> ordered_lines_;
  // Lines of replayed records, by bundle, waiting to be entered.
  std::map<std::string, std::vector<const LinkedLocale::Line*>, std::less<>> waiting_;
  const std::set<std::string, std::less<>>* left_out_ = nullptr;
};

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_BUNDLE_TEXTS_H_
