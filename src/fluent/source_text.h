#ifndef DRAVO_FLUENT_SOURCE_TEXT_H_
#define DRAVO_FLUENT_SOURCE_TEXT_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace dravo::fluent {

// A piece of Fluent source: an immutable shared text together with the byte
// range [start, end) that the piece occupies in its source. Copies share the
// text; nothing is copied when a tree is copied or a slice is read.
//
// The shared text is either the whole source (a parsed tree slices it) or
// exactly the piece (a tree read back from JSON, where the source itself is
// gone but the offsets still locate the piece in it).
class SourceText {
 public:
  SourceText() = default;

  // The slice [start, end) of `source`; a range beyond the source is cut
  // back to it.
  static SourceText slice(std::shared_ptr<const std::string> source,
                          std::size_t start, std::size_t end);

  // A piece that once stood at [start, start + text.size()) of a source.
  static SourceText standalone(std::string text, std::size_t start);

  std::string_view text() const { return view_; }
  std::size_t start() const { return start_; }
  std::size_t end() const { return start_ + view_.size(); }
  bool empty() const { return view_.empty(); }

  friend bool operator==(const SourceText& a, const SourceText& b) {
    return a.start_ == b.start_ && a.view_ == b.view_;
  }

 private:
  std::shared_ptr<const std::string> owner_;
  std::string_view view_;
  std::size_t start_ = 0;
};

}  // namespace dravo::fluent

#endif  // DRAVO_FLUENT_SOURCE_TEXT_H_
