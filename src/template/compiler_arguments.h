// Argument shapes shared by every runtime call that the compiler emits.
#ifndef DRAVO_TEMPLATE_COMPILER_ARGUMENTS_H_
#define DRAVO_TEMPLATE_COMPILER_ARGUMENTS_H_

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "syntax_tree/token.h"
#include "template/compiled_value.h"
#include "template/compiler_python_writer.h"

namespace dravo::template_compiler {

// `source`: the first argument of every node and attribute call.
inline void write_source(PythonWriter& out) { out.code("source"); }

// A tuple of one Str per token, as written, duplicates kept.
void write_raw_names(PythonWriter& out, std::span<const syntax_tree::Token> tokens);

// The same as a piece of a whole item (PythonWriter::begin_whole): at most
// max_raw_names_size(tokens) bytes, written at `p`; returns the end.
std::size_t max_raw_names_size(std::span<const syntax_tree::Token> tokens);
char* put_raw_names_at(char* p, std::span<const syntax_tree::Token> tokens);

// The distinct names seen so far, in the order first seen. A set that is
// cleared and used again keeps its memory.
//
// Most sets hold a few names: those are scanned, inline, for every name
// added; a set that outgrows kLinear names is hashed from then on.
class FirstNames {
 public:
  // Whether `name` is new; it is then kept as a view, which must stay valid
  // until clear().
  bool insert(std::string_view name) {
    if (hashed_) return insert_hashed(name);
    for (const std::string_view seen : names_) {
      if (same_bytes(seen, name)) return false;
    }
    names_.push_back(name);
    if (names_.size() > kLinear) start_hashing();
    return true;
  }
  // The same for a name that the set keeps a copy of; `kept` is the copy.
  bool insert_copy(std::string name, std::string_view& kept);
  void clear() {
    names_.clear();
    if (hashed_ || !copies_.empty()) clear_rest();
  }

 private:
  static constexpr std::size_t kLinear = 16;

  bool contains(std::string_view name) const;
  bool insert_hashed(std::string_view name);
  void start_hashing();
  void clear_rest();

  std::vector<std::string_view> names_;         // Until hashed_.
  bool hashed_ = false;                         // Then in index_ only.
  std::unordered_set<std::string_view> index_;
  std::deque<std::string> copies_;
};

// Writes the tuple of the NFKC names of `tokens`, first occurrence kept,
// through `seen`: open() clears it and starts the tuple, add() may be called
// for several lists, close() ends the tuple.
class UniqueNamesWriter {
 public:
  void open(PythonWriter& out) {
    seen_.clear();
    out.open_tuple();
  }
  void add(PythonWriter& out, std::span<const syntax_tree::Token> tokens);
  void add(PythonWriter& out, const syntax_tree::Token& token);
  void close(PythonWriter& out) { out.close_tuple(); }

 private:
  FirstNames seen_;
};

}  // namespace dravo::template_compiler

#endif  // DRAVO_TEMPLATE_COMPILER_ARGUMENTS_H_
