/*
 * Implements the per-parse memo with one open-addressed hash table per kind of fact:
 * parse-language expressions, loop clauses and Python fill-data names. Each lookup hashes the text
 * once, starts probing at the hash's low bits, and compares the high 32 bits as a tag before the
 * full hash and text. remembered stores facts at the first successful analysis. handed only marks
 * a text as seen at its first sight, giving the facts to the caller, and stores them at the
 * second. A failed analysis returns its message and changes no table.
 */
#include "template/expression_memo.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#include "template/python_adapter.h"

namespace dravo::template_parser {
namespace {

std::size_t hash_of(std::string_view text) { return std::hash<std::string_view>()(text); }

// The Python language of fill-data names: stateless, so one serves every
// parse.
const PythonLanguage& python_language() {
  // A function-local static, built once on first use; parse_python_expression uses it whatever
  // language the memo was given.
  static const PythonLanguage python;
  return python;
}

}  // namespace

template <class Facts>
typename ExpressionMemo::Table<Facts>::Entry* ExpressionMemo::Table<Facts>::find(
    std::string_view text, std::size_t hash) {
  // With no slots the mask below would wrap to the largest size_t, so a table that has never
  // reserved or inserted finds nothing.
  if (slots_.empty()) return nullptr;
  // The slot count is a power of two, so & mask is the remainder: with 16 slots, a hash ending in
  // 0x2B starts at slot 11.
  const std::size_t mask = slots_.size() - 1;
  const auto tag = static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
  // Linear probing with wrap-around; it ends because the table is kept at most half full, so an
  // empty slot always lies ahead.
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot slot = slots_[i];
    // Entries are never removed, so an empty slot proves the text was never placed.
    if (slot.entry == 0) return nullptr;
    // A tag mismatch rejects the slot without reading the entry vector; equal tags still need the
    // full check below.
    if (slot.tag != tag) continue;
    Entry& entry = entries_[slot.entry - 1];
    if (entry.hash == hash && entry.text == text) return &entry;
  }
}

template <class Facts>
const Facts* ExpressionMemo::Table<Facts>::insert(std::string_view kept, std::size_t hash,
                                                  Facts facts) {
  // A deque keeps earlier elements in place on emplace_back, so every pointer handed out stays
  // valid.
  const Facts* stored = &facts_.emplace_back(std::move(facts));
  add_entry(kept, hash, stored);
  return stored;
}

template <class Facts>
void ExpressionMemo::Table<Facts>::insert_seen(std::string_view kept, std::size_t hash) {
  add_entry(kept, hash, nullptr);
}

template <class Facts>
const Facts* ExpressionMemo::Table<Facts>::remember(Entry& seen, Facts facts) {
  seen.facts = &facts_.emplace_back(std::move(facts));
  return seen.facts;
}

template <class Facts>
void ExpressionMemo::Table<Facts>::add_entry(std::string_view kept, std::size_t hash,
                                             const Facts* facts) {
  // The entries are numbered in 32 bits; a parse never holds that many
  // distinct texts, but past it they are simply not remembered.
  if (entries_.size() >= std::numeric_limits<std::uint32_t>::max()) return;
  // Grows before passing half full: 16 slots take 8 entries, and the 9th doubles them to 32; an
  // empty table goes straight to 16.
  if ((entries_.size() + 1) * 2 > slots_.size()) {
    grow(std::max<std::size_t>(16, slots_.size() * 2));
  }
  entries_.push_back(Entry{kept, hash, facts});
  place(hash, static_cast<std::uint32_t>(entries_.size()));
}

template <class Facts>
void ExpressionMemo::Table<Facts>::place(std::size_t hash, std::uint32_t entry) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].entry != 0) i = (i + 1) & mask;
  slots_[i] = Slot{static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32), entry};
}

template <class Facts>
void ExpressionMemo::Table<Facts>::reserve(std::size_t count) {
  // For 100 texts, 200 rounds up to 256 slots, and the minimum is 16; a smaller count never
  // shrinks the table.
  const std::size_t slots = std::bit_ceil(std::max<std::size_t>(16, count * 2));
  if (slots > slots_.size()) grow(slots);
  entries_.reserve(count);
}

template <class Facts>
void ExpressionMemo::Table<Facts>::grow(std::size_t slots) {
  // Clears every slot and re-places each entry by its stored hash; entries keep their numbers, so
  // only the slots move.
  slots_.assign(slots, Slot{});
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    place(entries_[i].hash, static_cast<std::uint32_t>(i + 1));
  }
}

// The remembered facts of `text`, or those `analyse` finds, remembered when
// it succeeds.
template <class Facts, class Analyse>
std::expected<const Facts*, std::string> ExpressionMemo::remembered(Table<Facts>& table,
                                                                    std::string_view text,
                                                                    Analyse&& analyse) {
  const std::size_t hash = hash_of(text);
  auto* entry = table.find(text, hash);
  if (entry && entry->facts) return entry->facts;
  std::expected<Facts, std::string> facts = analyse(text);
  // A failure is passed on, and nothing is stored.
  if (!facts) return std::unexpected(std::move(facts).error());
  // A text handed over before has its entry, not yet its facts; the
  // analysis inserts nothing, so the entry is where it was.
  if (entry) return table.remember(*entry, std::move(*facts));
  // First sight: the table views a copy of the text in the store, since the caller's text need not
  // outlive the memo.
  return table.insert(texts_.keep(text), hash, std::move(*facts));
}

// The facts of `text` for the caller to keep (see hand_expression).
template <class Facts, class Analyse>
std::expected<ExpressionMemo::Handed<Facts>, std::string> ExpressionMemo::handed(
    Table<Facts>& table, std::string_view text, Analyse&& analyse) {
  const std::size_t hash = hash_of(text);
  auto* entry = table.find(text, hash);
  if (entry && entry->facts) return Handed<Facts>{entry->facts, {}};
  std::expected<Facts, std::string> facts = analyse(text);
  if (!facts) return std::unexpected(std::move(facts).error());
  // First sight: only the copied text is noted, and the facts move to the caller instead of into
  // the deque.
  if (!entry) {
    table.insert_seen(texts_.keep(text), hash);
    return Handed<Facts>{nullptr, std::move(*facts)};
  }
  // Seen once: analysed again, and remembered from now on.
  return Handed<Facts>{table.remember(*entry, std::move(*facts)), {}};
}

ExpressionMemo::ExpressionMemo(std::shared_ptr<const ExpressionLanguage> language)
    : language_(std::move(language)) {}

// For a 10 240-byte page this reserves 51 expressions (128 slots) and 5 loop clauses (the minimum
// of 16 slots); the caps apply from 819 200 and 1 048 576 bytes. The Python fill-data table is
// left to grow on its own.
void ExpressionMemo::reserve_for(std::size_t bytes) {
  // About one distinct expression per 200 bytes of a page, and a loop
  // clause per 2 KB; bounded, as the tables grow on their own past it.
  expressions_.reserve(std::min<std::size_t>(bytes / 200, 4096));
  loops_.reserve(std::min<std::size_t>(bytes / 2048, 512));
}

std::expected<const ExpressionAnalysis*, std::string> ExpressionMemo::parse_expression(
    std::string_view text) {
  return remembered(expressions_, text,
                    [&](std::string_view t) { return language_->parse_expression(t); });
}

std::expected<ExpressionMemo::Handed<ExpressionAnalysis>, std::string>
ExpressionMemo::hand_expression(std::string_view text) {
  return handed(expressions_, text,
                [&](std::string_view t) { return language_->parse_expression(t); });
}

std::expected<LoopAnalysis, std::string> ExpressionMemo::take_loop_variables(std::string_view each) {
  auto loop = handed(loops_, each,
                     [&](std::string_view t) { return language_->extract_loop_variables(t); });
  if (!loop) return std::unexpected(std::move(loop).error());
  // A remembered analysis is copied, so the caller owns its loop facts either way; the copy shares
  // `kept` with the remembered one.
  if (loop->remembered) return *loop->remembered;
  return std::move(loop->own);
}

std::expected<const LoopAnalysis*, std::string> ExpressionMemo::extract_loop_variables(
    std::string_view each) {
  return remembered(loops_, each,
                    [&](std::string_view t) { return language_->extract_loop_variables(t); });
}

std::expected<const ExpressionAnalysis*, std::string> ExpressionMemo::parse_python_expression(
    std::string_view text) {
  // A separate table with the Python language, so the same text under another parse language never
  // returns the other language's facts.
  return remembered(python_expressions_, text,
                    [](std::string_view t) { return python_language().parse_expression(t); });
}

}  // namespace dravo::template_parser
