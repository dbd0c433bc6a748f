// Authored catalogs: parsing and checking one Fluent source, the @param
// comment grammar, and the services that give compiler errors their place
// in authored text.
//
// parse_authored_catalog refuses, in this order: a prohibited bidi control
// anywhere in the raw text, the first syntax error, a bidi control hidden in
// an escape of a string literal, a message or term defined twice, and any
// unparsed (Junk) entry. What it returns is immutable and shared between the
// compiler's retained catalogs and the compile that parsed it.
//
// Positions are UTF-8 byte offsets into the catalog source; lines count LF
// bytes and columns count Unicode scalar values, both from 1.
#ifndef DRAVO_CATALOG_COMPILER_AUTHORED_CATALOG_H_
#define DRAVO_CATALOG_COMPILER_AUTHORED_CATALOG_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include <string>
#include <string_view>
#include <type_traits>

#include "catalog/sorted_table.h"
#include "catalog_compiler/compile_request.h"
#include "fluent/syntax_tree.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

// The byte range of every message identifier of a catalog, by id. The ids
// lie side by side in one text and the ranges in id order in one array: a
// catalog's worth of them is two blocks, not a node and often a string per
// message.
class DefinitionRanges {
 public:
  // Room for `count` ids of `id_bytes` bytes in all.
  void reserve(size_t count, size_t id_bytes);
  // Adds the range of `id`, which follows every id added before it.
  void add(std::string_view id, fluent::Span range);
  // The range of `id`, or null.
  const fluent::Span* find(std::string_view id) const;
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    size_t id_start = 0;  // in ids_
    size_t id_size = 0;
    fluent::Span range;
  };
  std::string_view id_of(const Entry& entry) const {
    return std::string_view(ids_).substr(entry.id_start, entry.id_size);
  }
  std::string ids_;
  std::vector<Entry> entries_;
};

struct LineColumn {
  size_t line = 1;
  size_t column = 1;
};

// Line starts of one text, for many line and column look-ups in it: gives
// what offset_to_line_column gives without rescanning the text each time.
// A look-up costs a search among the lines and a count of at most
// kColumnStride bytes, however long the line: a message of thousands of
// placeables on one line is looked up once per placeable.
// The text must outlive the index.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);
  LineColumn at(size_t offset) const;

 private:
  static constexpr size_t kColumnStride = 64;

  // Characters (Unicode scalar values) that begin before `offset`.
  size_t characters_before(size_t offset) const;

  std::string_view text_;
  std::vector<size_t> starts_{0};
  // characters_before(k * kColumnStride), for every k.
  std::vector<size_t> strides_;
};

// A catalog of a compile: the request's record plus the byte range of every
// message identifier, filled from its parse before errors are located.
struct CatalogRecord : CatalogSpec {
  DefinitionRanges message_definition_ranges;
  // Line starts of `source`, made once a record's source is final (see
  // index_lines); line_column() uses it when present.
  std::shared_ptr<const LineIndex> lines;
  // True for a catalog from a link unit, whose source is the diagnostic
  // layout: it keeps offsets but not the parentheses of calls.
  bool source_is_layout = false;
};

struct ParsedCatalog {
  std::string digest;  // lowercase hex SHA-256 of the source
  // The source itself, which the tree slices; null for a catalog read
  // from a link unit.
  std::shared_ptr<const std::string> source;
  // Line starts of `source`, made with the parse: every record of the same
  // text shares them (see index_lines).
  std::shared_ptr<const LineIndex> lines;
  SortedTable<fluent::Message> messages;
  SortedTable<fluent::Term> terms;  // ids without "-"
};

using ParsedCatalogRef = std::shared_ptr<const ParsedCatalog>;

I18nResult<ParsedCatalog> parse_authored_catalog(const CatalogRecord& catalog);

// The message_definition_ranges of a parsed catalog.
DefinitionRanges message_definition_ranges(const ParsedCatalog& parsed);

// ---- @param declarations ---------------------------------------------------

// One comment line "@param {type} $name - description".
struct ParamDeclaration {
  std::string type_name;  // "str", "int", "Slot", "Decimal" or "datetime"
  std::optional<std::string> description;
  size_t start = 0;  // the comment line's range
  size_t end = 0;
};

using ParamDeclarations = std::map<std::string, ParamDeclaration, std::less<>>;
using DeclaredTypes = std::map<std::string, std::string, std::less<>>;

// Reads the @param lines of an entry's attached comment. `entry_id` is the
// message id, or the term id without "-"; errors are located at the failing
// line with that id.
I18nResult<ParamDeclarations> parse_param_comment(const CatalogRecord& catalog,
                                                  std::string_view entry_id,
                                                  const std::optional<fluent::Comment>& comment);
I18nResult<DeclaredTypes> collect_param_declarations(const CatalogRecord& catalog,
                                                     const fluent::Message& message);

// ---- error locations ---------------------------------------------------------

// An offset past the end counts as the end.
LineColumn offset_to_line_column(std::string_view source, size_t offset);

// The same for a catalog's source, through its line index when it has one.
LineColumn line_column(const CatalogRecord& catalog, size_t offset);
// Builds the line index of a record whose source will not change. Records
// are copied with their index, which keeps pointing at the source it was
// built from, so a record is indexed where it finally lives.
void index_lines(CatalogRecord& catalog);
// The same for a record whose text is that of `parsed` (the catalog cache
// reuses a parse only for the same text): it shares the parse's index when
// the parse has one.
void index_lines(CatalogRecord& catalog, const ParsedCatalog& parsed);

void attach_error_location(I18nError& error, std::string_view path, std::string_view source,
                           size_t start, size_t end);
// Located at the message's identifier (its stored range; else the first
// line that begins "id =" ; else [0, id length)), message_id = id.
I18nError error_at_message_definition(std::string_view code, std::string message,
                                      const CatalogRecord& catalog, std::string_view id);
void set_error_message_id(I18nError& error, std::string_view id);
void add_related_location(I18nError& error, RelatedLocation location);
// An error of `code` located at [start, end) of the catalog with message_id.
I18nError located_error(std::string_view code, std::string message, const CatalogRecord& catalog,
                        size_t start, size_t end, std::string_view message_id);

// ---- bidi controls -----------------------------------------------------------

// True when the raw text of a string literal holds a prohibited bidi control,
// written as itself or as a \uXXXX or \UXXXXXX escape.
bool find_bidi_control(std::string_view raw_literal);

// The first string literal of the pattern whose decoded value holds a bidi
// control fails I18N_BIDI_CONTROL_CATALOG, located at the literal with its
// quotes and carrying `message_id`.
I18nResult<void> check_decoded_string_bidi(const fluent::Pattern& pattern,
                                           const CatalogRecord& catalog,
                                           std::string_view message_id);

// ---- expression spans ----------------------------------------------------------

// The authored byte range of an expression, recomputed from its pieces; fails
// with I18N_INTERNAL_SOURCE_MAP when the pieces do not give a valid range.
// A call ends after its closing parenthesis, found by scanning the source;
// on a diagnostic layout (`layout`), which has no parentheses, the end is
// taken one byte after the call's last argument instead.
I18nResult<fluent::Span> locate_expression_span(const fluent::InlineExpression& expression,
                                                std::string_view source, bool layout = false);
I18nResult<fluent::Span> locate_expression_span(const fluent::Expression& expression,
                                                std::string_view source, bool layout = false);

// ---- pattern walk ------------------------------------------------------------------

// Visits every inline expression of a pattern in walk order: elements in
// order (text skipped); a placeable's expression; a select's selector, then
// each variant's value; a call's positional arguments, then its named
// argument values (functions, and terms with arguments); a nested
// placeable's expression. Message references are not followed. `visit`
// returns false to stop the walk; the result says whether it ran to the end.
//
// The visitor is borrowed for the walk, never copied: a std::function would
// put a visitor that captures more than two references on the heap at every
// walk, and a catalog's parse walks every pattern.
class InlineVisitor {
 public:
  template <typename Visit>
    requires(!std::is_same_v<std::remove_cvref_t<Visit>, InlineVisitor> &&
             std::is_invocable_r_v<bool, Visit&, const fluent::InlineExpression&>)
  InlineVisitor(Visit&& visit)  // NOLINT: converts a lambda, as std::function does
      : visit_(const_cast<void*>(static_cast<const void*>(std::addressof(visit)))),
        call_([](void* visit, const fluent::InlineExpression& expression) -> bool {
          return (*static_cast<std::remove_reference_t<Visit>*>(visit))(expression);
        }) {}

  bool operator()(const fluent::InlineExpression& expression) const {
    return call_(visit_, expression);
  }

 private:
  void* visit_;
  bool (*call_)(void*, const fluent::InlineExpression&);
};
bool walk_pattern(const fluent::Pattern& pattern, const InlineVisitor& visit);
bool walk_expression(const fluent::Expression& expression, const InlineVisitor& visit);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_AUTHORED_CATALOG_H_
