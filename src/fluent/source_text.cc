/*
 * Builds SourceText pieces. slice views a shared whole source after cutting the range back into
 * it, and standalone owns exactly its own text and records where that text once stood.
 */
#include "fluent/source_text.h"

#include <algorithm>
#include <utility>

namespace dravo::fluent {

SourceText SourceText::slice(std::shared_ptr<const std::string> source,
                             std::size_t start, std::size_t end) {
  SourceText piece;
  const std::string_view whole(*source);
  start = std::min(start, whole.size());
  // On a 10-byte source, start 12 becomes 10 and end 3 is raised to start, so an inverted or
  // overlong range gives an empty piece and never throws.
  end = std::clamp(end, start, whole.size());
  piece.view_ = whole.substr(start, end - start);
  piece.start_ = start;
  piece.owner_ = std::move(source);
  return piece;
}

SourceText SourceText::standalone(std::string text, std::size_t start) {
  SourceText piece;
  piece.owner_ = std::make_shared<const std::string>(std::move(text));
  piece.view_ = *piece.owner_;
  piece.start_ = start;
  return piece;
}

}  // namespace dravo::fluent
