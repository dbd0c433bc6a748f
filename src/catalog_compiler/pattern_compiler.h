// The pattern compiler: one authored Fluent pattern into the restricted
// generated dialect that the catalog runtime executes.
//
// Every shown variable goes through DRAVO_TEXT or SLOT, every number
// through NUMBER with a literal profile, every plural or exact selection
// through DRAVO_PLURAL, and every message or term reference becomes a
// reference to an internal id. Anything else is refused with a located
// error. Each generated operation is recorded as a SourceMapSegment.
//
//   Hello { $name }!   (name: str)  ->  Hello { DRAVO_TEXT($name) }!
#ifndef DRAVO_CATALOG_COMPILER_PATTERN_COMPILER_H_
#define DRAVO_CATALOG_COMPILER_PATTERN_COMPILER_H_

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalog_compiler/param_interfaces.h"
#include "catalog_compiler/translation_checks.h"
#include "fluent/syntax_tree.h"

namespace dravo::i18n {

struct SourceMapSegment {
  std::string kind;  // "scalar", "slot", "number", "datetime", "private-term", ...
  std::optional<std::string> detail;
  size_t authored_start = 0;
  size_t authored_end = 0;
  size_t generated_start = 0;  // relative to the pattern's text
  size_t generated_end = 0;
};

struct CompiledPattern {
  std::string text;
  std::vector<SourceMapSegment> segments;
};

// `catalog` is the index of the catalog whose pattern this is; `parameters`
// types its variables (empty for a private term). The internal id of a
// message it references is read from `linked_ids`, by the message's rank,
// when the bundle has linked it (the ids of the bundle's definitions, empty
// where none is linked yet: a bundle selects one definition per output),
// and otherwise asked of `ids`, the cache whose nodes the resolution holds.
// Most references name a message linked long before: its id is read where
// it is, not through its node and the cache's list.
I18nResult<CompiledPattern> compile_pattern(const fluent::Pattern& pattern, const OutputKey& key,
                                            size_t catalog, const OutputResolution& resolution,
                                            const ProjectGraph& graph, const Contract& parameters,
                                            PatternReferenceCache& ids,
                                            std::span<const std::string_view> linked_ids);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_PATTERN_COMPILER_H_
