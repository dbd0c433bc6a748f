/*
 * Produces an editor's view of one authored catalog. It parses the text, runs each message's
 * @param declaration check and its unused-parameter check, and then gathers two token lists.
 * Definition tokens cover messages, message attributes and terms. Reference tokens come from every
 * pattern. Both lists are sorted by source position and written as JSON. The variable-name helpers
 * return sorted, repeat-free lists, which is what lets check_unused_params look names up by binary
 * search.
 */
#include "catalog_compiler/source_analysis.h"

#include <algorithm>
#include <set>
#include <utility>

#include "common/json_writer.h"

namespace dravo::i18n {
namespace {

// Orders by start, then end, then token text. Tokens equal in all three keep their insertion order
// because both callers use stable_sort.
bool token_before(const AnalysisToken& a, const AnalysisToken& b) {
  if (a.start != b.start) return a.start < b.start;
  if (a.end != b.end) return a.end < b.end;
  return a.token < b.token;
}

void write_analysis_tokens(json::Writer& writer, std::string_view key,
                           const std::vector<AnalysisToken>& tokens) {
  writer.key(key);
  writer.begin_array();
  for (const AnalysisToken& token : tokens) {
    writer.begin_object();
    writer.string_field("kind", token.kind);
    writer.string_field("token", token.token);
    writer.uint_field("start", token.start);
    writer.uint_field("end", token.end);
    writer.end_object();
  }
  writer.end_array();
}

// The span covers the identifier's name only. In the header's example, the term defined at byte 19
// as "-brand" gets start 20 and end 25, so the leading "-" of the token text lies outside the
// span.
AnalysisToken identifier_token(std::string kind, std::string token, const fluent::Identifier& id) {
  return {std::move(kind), std::move(token), id.name.start(), id.name.end()};
}

}  // namespace

// For a reference with an attribute such as "m.title", the span runs from the start of "m" to the
// end of "title", so one token covers the whole dotted text.
void collect_entry_references(const fluent::Pattern& pattern, std::vector<AnalysisToken>& list) {
  walk_pattern(pattern, [&](const fluent::InlineExpression& expression) {
    if (const auto* message = std::get_if<fluent::MessageReference>(&expression.value)) {
      std::string token(message->id.name.text());
      size_t end = message->id.name.end();
      if (message->attribute) {
        token += ".";
        token += message->attribute->name.text();
        end = message->attribute->name.end();
      }
      list.push_back({"message", std::move(token), message->id.name.start(), end});
    } else if (const auto* term = std::get_if<fluent::TermReference>(&expression.value)) {
      list.push_back(identifier_token("term", "-" + std::string(term->id.name.text()), term->id));
    }
    return true;
  });
}

std::vector<std::string> pattern_variable_names(const fluent::Pattern& pattern) {
  // The std::less<> comparator lets names be emplaced straight from the identifier text. Copying
  // the set out yields ascending, repeat-free names.
  std::set<std::string, std::less<>> names;
  walk_pattern(pattern, [&](const fluent::InlineExpression& expression) {
    if (const auto* variable = std::get_if<fluent::VariableReference>(&expression.value))
      names.emplace(variable->id.name.text());
    return true;
  });
  return {names.begin(), names.end()};
}

std::vector<std::string> message_variable_names(const fluent::Message& message) {
  std::set<std::string, std::less<>> names;
  // A message without a value still contributes the variables of its attributes.
  if (message.value)
    for (std::string& name : pattern_variable_names(*message.value)) names.insert(std::move(name));
  for (const fluent::Attribute& attribute : message.attributes)
    for (std::string& name : pattern_variable_names(attribute.value)) names.insert(std::move(name));
  return {names.begin(), names.end()};
}

I18nResult<void> check_unused_params(const fluent::Message& message, const DeclaredTypes& declared,
                                     const CatalogRecord& catalog) {
  // Most messages declare nothing: then none is unused, and their patterns
  // need no walk to tell.
  if (declared.empty()) return {};
  // binary_search is only correct here because message_variable_names returns a sorted list.
  std::vector<std::string> used = message_variable_names(message);
  // Only the first unused name met in the declared collection's iteration order is reported, and
  // the check stops there.
  for (const auto& [name, type] : declared) {
    if (std::binary_search(used.begin(), used.end(), name)) continue;
    std::string id(message.id.name.text());
    return std::unexpected(error_at_message_definition(
        "I18N_PARAM_UNUSED", "source message " + id + " declares unused $" + name, catalog, id));
  }
  return {};
}

I18nResult<std::string> analyze_source(std::string_view path, std::string_view source) {
  CatalogRecord catalog;
  catalog.path = std::string(path);
  // Only the path and source come from the caller; package, layer and locale are fixed, so any
  // error names the given path.
  catalog.package = "dravo-editor";
  catalog.layer = "dravo-editor";
  catalog.precedence = 0;
  catalog.locale = "en-US";
  catalog.source = std::string(source);
  auto parsed = parse_authored_catalog(catalog);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  // The definition ranges are filled in before the checks below, which report their errors through
  // this record.
  catalog.message_definition_ranges = message_definition_ranges(*parsed);

  std::vector<AnalysisToken> definitions;
  std::vector<AnalysisToken> references;
  // The first message that fails a check ends the analysis, and no tokens are returned with the
  // error.
  for (const auto& [id, message] : parsed->messages) {
    auto declared = collect_param_declarations(catalog, message);
    if (!declared) return std::unexpected(std::move(declared.error()));
    if (auto unused = check_unused_params(message, *declared, catalog); !unused)
      return std::unexpected(std::move(unused.error()));
    definitions.push_back(identifier_token("message", id, message.id));
    if (message.value) collect_entry_references(*message.value, references);
    for (const fluent::Attribute& attribute : message.attributes) {
      definitions.push_back(identifier_token(
          "attribute", id + "." + std::string(attribute.id.name.text()), attribute.id));
      collect_entry_references(attribute.value, references);
    }
  }
  // A term's attributes add references but no definition tokens.
  for (const auto& [id, term] : parsed->terms) {
    definitions.push_back(identifier_token("term", "-" + id, term.id));
    collect_entry_references(term.value, references);
    for (const fluent::Attribute& attribute : term.attributes)
      collect_entry_references(attribute.value, references);
  }
  // Tokens are gathered entry by entry rather than in text order; sorting puts each list in source
  // order.
  std::stable_sort(definitions.begin(), definitions.end(), token_before);
  std::stable_sort(references.begin(), references.end(), token_before);

  json::Writer writer;
  writer.begin_object();
  writer.uint_field("schema_version", 1);
  write_analysis_tokens(writer, "definitions", definitions);
  write_analysis_tokens(writer, "references", references);
  writer.end_object();
  auto text = std::move(writer).finish();
  // Finishing the writer can fail, and that failure is reported as an internal JSON error rather
  // than a catalog error.
  if (!text) return std::unexpected(internal_json_error(text.error()));
  return std::move(*text);
}

}  // namespace dravo::i18n
