#include "template/compiler_arguments.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "template/checks_text.h"
#include "template/compiler_text.h"

namespace dravo::template_compiler {
namespace {

// The bitwise or of the first and the last sizeof(Word) bytes of `n` at `p`:
// all of them for n <= 2 * sizeof(Word).
template <class Word>
Word or_of_ends(const char* p, std::size_t n) {
  Word head, tail;
  std::memcpy(&head, p, sizeof(Word));
  std::memcpy(&tail, p + n - sizeof(Word), sizeof(Word));
  return head | tail;
}

// Whether every byte of `name` is below 0x80. Names are short: up to sixteen
// bytes are read in two overlapping words, as copy_short() reads them,
// rather than one by one.
bool is_ascii_name(std::string_view name) {
  const char* const p = name.data();
  const std::size_t n = name.size();
  if (n > 16) return template_parser::is_ascii(name);
  if (n >= 8) return (or_of_ends<std::uint64_t>(p, n) & 0x8080808080808080) == 0;
  if (n >= 4) return (or_of_ends<std::uint32_t>(p, n) & 0x80808080) == 0;
  return n == 0 || ((p[0] | p[n / 2] | p[n - 1]) & 0x80) == 0;
}

}  // namespace

void write_raw_names(PythonWriter& out, std::span<const syntax_tree::Token> tokens) {
  out.open_tuple();
  for (const syntax_tree::Token& token : tokens) out.str(token.content());
  out.close_tuple();
}

std::size_t max_raw_names_size(std::span<const syntax_tree::Token> tokens) {
  std::size_t size = 3;  // "(" and ",)"
  for (const syntax_tree::Token& token : tokens) size += 2 + max_str_size(token.content().size());
  return size;
}

char* put_raw_names_at(char* p, std::span<const syntax_tree::Token> tokens) {
  *p++ = '(';
  if (tokens.empty()) {
    *p++ = ')';
    return p;
  }
  p = put_str_at(p, tokens.front().content());
  for (const syntax_tree::Token& token : tokens.subspan(1)) {
    p = put_at(p, ", ");
    p = put_str_at(p, token.content());
  }
  return put_at(p, ",)");
}

bool FirstNames::contains(std::string_view name) const {
  if (hashed_) return index_.contains(name);
  return std::any_of(names_.begin(), names_.end(),
                     [&](std::string_view seen) { return same_bytes(seen, name); });
}

bool FirstNames::insert_hashed(std::string_view name) { return index_.insert(name).second; }

void FirstNames::start_hashing() {
  index_.insert(names_.begin(), names_.end());
  hashed_ = true;
}

bool FirstNames::insert_copy(std::string name, std::string_view& kept) {
  if (contains(name)) return false;
  kept = copies_.emplace_back(std::move(name));
  return insert(kept);  // New, so added: this rare path looks twice.
}

void FirstNames::clear_rest() {
  index_.clear();
  hashed_ = false;
  copies_.clear();
}

void UniqueNamesWriter::add(PythonWriter& out, std::span<const syntax_tree::Token> tokens) {
  // A node's list holds every reference in its body, so it can be long.
  for (const syntax_tree::Token& token : tokens) add(out, token);
}

void UniqueNamesWriter::add(PythonWriter& out, const syntax_tree::Token& token) {
  // An ASCII name is its own NFKC form, and the tree outlives the set.
  if (is_ascii_name(token.content())) {
    if (seen_.insert(token.content())) out.str(token.content());
    return;
  }
  std::string_view kept;
  if (seen_.insert_copy(nfkc_name(token.content()), kept)) out.str(kept);
}

}  // namespace dravo::template_compiler
