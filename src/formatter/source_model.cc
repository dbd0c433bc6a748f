/*
 * Provides the small pieces that building and verifying a SourceModel share: sorting comments into
 * classes from their token text, reducing the comment map to an inventory that can be compared
 * between input and output, copying the bytes of the protected ranges, and the verification errors
 * and work bounds of a formatting run.
 */
#include "formatter/source_model.h"

#include <algorithm>

#include "formatter/stable_order.h"
#include "formatter/text_util.h"

namespace dravo::formatter {

CommentClass comment_class(std::string_view token_text) {
  // The prefixes are tested in this order; "<!-" and "# c" fall through to Other.
  if (token_text.starts_with("{#")) return CommentClass::Template;
  if (token_text.starts_with("<!--")) return CommentClass::Markup;
  return CommentClass::Other;
}

std::vector<InventoryEntry> collect_comment_inventory(const SourceModel& model) {
  std::vector<InventoryEntry> inventory;
  for (const auto& [key, entry] : model.comments) {
    // Only template and markup comments enter the inventory.
    if (entry.cls == CommentClass::Other) continue;
    inventory.emplace_back(entry.cls, entry.content);
  }
  // The pairs compare by class value, then by content, so the inventory no longer depends on where
  // the comments stand in the text.
  stable_order(inventory.begin(), inventory.end());
  return inventory;
}

bool comment_inventories_equal(const std::vector<InventoryEntry>& a,
                               const std::vector<InventoryEntry>& b, size_t count) {
  // Only the first `count` elements are compared, so both lists must hold at least that many.
  return std::equal(a.begin(), a.begin() + count, b.begin());
}

bool string_lists_equal(const std::vector<std::string>& a, const std::vector<std::string>& b,
                        size_t count) {
  return std::equal(a.begin(), a.begin() + count, b.begin());
}

std::expected<std::vector<std::string>, FormatError> collect_protected_bytes(
    const std::vector<ProtectedRange>& ranges, std::string_view text) {
  std::vector<std::string> bytes;
  bytes.reserve(ranges.size());
  for (const ProtectedRange& range : ranges) {
    if (!is_valid_span(text, range.start, range.end)) {
      return std::unexpected(FormatError::make(FormatErrorKind::Invariant,
                                               "protected formatter range is not valid UTF-8 source",
                                               ByteRange{range.start, range.end}));
    }
    // The copies keep the order of `ranges`, so entry i holds the bytes of range i.
    bytes.emplace_back(text.substr(range.start, range.end - range.start));
  }
  return bytes;
}

FormatError verification_failure(std::string message) {
  return FormatError::make(FormatErrorKind::Verification, std::move(message));
}

// For a 1,000-byte text the bound is 1,024,000 + 268,435,456 bytes.
size_t edit_bound(size_t text_size) { return 1024 * text_size + (size_t{256} << 20); }

size_t work_bound(size_t input_size, size_t first_edits) {
  // For 1,000 input bytes and 200 bytes of first edits the bound is 32 × 1,200 = 38,400 plus
  // 8,388,608.
  return 32 * (input_size + first_edits) + (size_t{8} << 20);
}

FormatError work_bound_error(size_t bound) {
  return verification_failure("formatter exceeded its bound of " + std::to_string(bound) +
                              " processed bytes");
}

FormatError second_pass_failure(FormatError inner) {
  return verification_failure("formatted template failed its second pass: " + inner.message);
}

}  // namespace dravo::formatter
