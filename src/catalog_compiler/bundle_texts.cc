#include "catalog_compiler/bundle_texts.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "common/panic.h"
#include "common/quote_text.h"

namespace dravo::i18n {
namespace {

I18nError collision_error(const LinkedLocale::Line& line) {
  const std::string id = quote_text(line.internal_id);
  return i18n_error("I18N_INTERNAL_ID_COLLISION",
                    line.term ? "internal term ID " + id + " identifies different terms"
                              : "internal ID " + id + " identifies different messages");
}

// Sorts a bundle's entries by id. Each id lies at the head of its own
// line, and the lines are scattered over the heap, where comparing two ids
// misses the cache twice: the ids of a bundle share a head ("dravo-"), and
// the eight bytes after it, kept beside each entry, order all but a few of
// them; the ids themselves are read again only for those.
void sort_by_id(BundleTexts::Ordered& ordered) {
  if (ordered.empty()) return;
  const std::string_view first = ordered.front().first;
  size_t head = first.size();
  for (const auto& [id, entry] : ordered)
    head = std::mismatch(first.begin(), first.begin() + std::min(head, id.size()), id.begin())
               .first -
           first.begin();
  struct Keyed {
    uint64_t key;  // the bytes after the head, big-endian, zero past the id's end
    std::string_view id;
    BundleLine* entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(ordered.size());
  for (const auto& [id, entry] : ordered) {
    uint64_t key = 0;
    for (size_t i = head; i < head + 8; ++i)
      key = key << 8 | (i < id.size() ? static_cast<unsigned char>(id[i]) : 0);
    keyed.push_back(Keyed{key, id, entry});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return a.key != b.key ? a.key < b.key : a.id < b.id;
  });
  for (size_t i = 0; i < keyed.size(); ++i) ordered[i] = {keyed[i].id, keyed[i].entry};
}

}  // namespace

BundleLines::~BundleLines() {
  for (Entry* entry : entered_) std::destroy_at(entry);
}

BundleLine* BundleLines::find(std::string_view id) const {
  // The table holds the entries as const; they are this table's own.
  const Entry* entry = ids_.find(id);
  return entry ? &const_cast<Entry*>(entry)->line : nullptr;
}

std::pair<BundleLine*, bool> BundleLines::try_emplace(std::string_view id) {
  if (BundleLine* held = find(id)) return {held, false};
  Entry* entry = std::pmr::polymorphic_allocator<>(arena_).new_object<Entry>(Entry{id, {}});
  entered_.push_back(entry);  // first: the destructor ends what was entered
  ids_.put(entry);
  return {&entry->line, true};
}

I18nResult<const BundleLine*> BundleTexts::enter(const LinkedLocale::Line& line,
                                                 const std::shared_ptr<const std::string>* shared) {
  if (!waiting_.empty())
    if (auto woken = wake(line.bundle_locale); !woken)
      return std::unexpected(std::move(woken.error()));
  const std::string_view text = *line.line;
  // The key views the id at the head of the text the entry holds.
  const std::string_view held = shared ? std::string_view(**shared) : text;
  DRAVO_CHECK(held.starts_with(line.internal_id));
  auto [entry, inserted] = bundles_.try_emplace(line.bundle_locale, &entry_arena_)
                               .first->second.try_emplace(held.substr(0, line.internal_id.size()));
  if (inserted && shared) {
    entry->shared = *shared;
    entry->line = *entry->shared;
  } else if (inserted) {
    entry->line = text;
  } else if (entry->line != text) {
    return std::unexpected(collision_error(line));
  }
  return entry;
}

I18nResult<void> BundleTexts::wait_or_enter(const LinkedLocale::Line& line) {
  if (!bundles_.contains(line.bundle_locale)) {
    waiting_[line.bundle_locale].push_back(&line);
    return {};
  }
  auto entered = enter(line);
  if (!entered) return std::unexpected(std::move(entered.error()));
  return {};
}

I18nResult<void> BundleTexts::wake(std::string_view bundle) {
  auto found = waiting_.find(bundle);
  if (found == waiting_.end()) return {};
  std::vector<const LinkedLocale::Line*> lines = std::move(found->second);
  waiting_.erase(found);
  for (const LinkedLocale::Line* line : lines)
    if (auto entered = enter(*line); !entered) return std::unexpected(std::move(entered.error()));
  return {};
}

bool BundleTexts::names_only_left_out(const LinkedLocale& record) const {
  return std::all_of(record.bundles.begin(), record.bundles.end(),
                     [this](const std::string& bundle) { return is_left_out(bundle); });
}

I18nResult<void> BundleTexts::settle(const StringMap* earlier) {
  std::vector<std::string> bundles;
  for (const auto& [bundle, lines] : waiting_)
    if (!is_left_out(bundle) || !earlier || !earlier->contains(bundle)) bundles.push_back(bundle);
  for (const std::string& bundle : bundles)
    if (auto woken = wake(bundle); !woken) return woken;
  return {};
}

StringMap BundleTexts::artifacts(const StringMap* earlier) {
  StringMap artifacts;
  size_t rank = 0;
  for (auto& [locale, lines] : bundles_) {
    if (earlier && is_left_out(locale)) {
      if (auto text = earlier->find(locale); text != earlier->end()) {
        artifacts.emplace(locale, text->second);
        continue;
      }
    }
    size_t size = 0;
    auto& ordered = ordered_lines_[locale];
    ordered.clear();
    ordered.reserve(lines.size());
    lines.each([&](std::string_view id, BundleLine& entry) {
      size += entry.line.size();
      ordered.emplace_back(id, &entry);
    });
    sort_by_id(ordered);
    std::string text;
    text.reserve(size);
    for (auto& [id, entry] : ordered) {
      entry->offset = text.size();
      entry->rank = rank++;
      text += entry->line;
    }
    artifacts.emplace(locale, std::move(text));
  }
  // The bundles whose lines still wait are left out, with earlier texts.
  for (const auto& [locale, lines] : waiting_) artifacts.emplace(locale, earlier->at(locale));
  return artifacts;
}

const BundleLine* BundleTexts::find(std::string_view locale, std::string_view id) const {
  auto lines = bundles_.find(locale);
  return lines == bundles_.end() ? nullptr : lines->second.find(id);
}

}  // namespace dravo::i18n
