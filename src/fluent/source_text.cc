#include "fluent/source_text.h"

#include <utility>

namespace dravo::fluent {

SourceText SourceText::slice(std::shared_ptr<const std::string> source,
                             std::size_t start, std::size_t end) {
  SourceText piece;
  piece.view_ = std::string_view(*source).substr(start, end - start);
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
