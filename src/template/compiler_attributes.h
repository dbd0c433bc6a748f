// Attribute compilation: attribute calls, the attributes of an HTML element,
// and the two meta attributes "#d-key" and "#d-ignore".
//
// An attribute call is
//   StaticHtmlAttr|ExprHtmlAttr|TemplateHtmlAttr(source, span, key, value, names)
// where the value is True for a bare (or empty) value, the text of a
// template value (the inside of a "<>...</>" fragment), the NFKC name of a
// whole-record fill binding, FillDataBinding(((source, target,), ...), rest)
// for a destructuring one, and the inner value's text otherwise.
#ifndef DRAVO_TEMPLATE_COMPILER_ATTRIBUTES_H_
#define DRAVO_TEMPLATE_COMPILER_ATTRIBUTES_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "syntax_tree/html_tag.h"
#include "template/compile_error.h"
#include "template/compiler_arguments.h"
#include "template/compiler_python_writer.h"

namespace dravo::template_compiler {

// The attributes of a node as the compile sees them: those of its start tag
// in the tree, less the ones that the compile took off (a control-flow
// attribute, a static `is`), read in place. A control-flow tag that stands
// for an attribute carries that one attribute under the tag's own name for
// it (`d-for="..."` as `each`): `key` then replaces the attribute's key.
class AttributeList {
 public:
  AttributeList() = default;
  explicit AttributeList(std::span<const syntax_tree::HtmlAttr> attrs, std::string_view key = {})
      : attrs_(attrs), key_(key) {}

  // Starts over as AttributeList(attrs, key) would, keeping the memory that
  // it holds: the compile sets one list per node.
  void reset(std::span<const syntax_tree::HtmlAttr> attrs, std::string_view key = {}) {
    attrs_ = attrs;
    key_ = key;
    removed_mask_ = 0;
    removed_more_.clear();
  }

  // Every attribute of the tag, with indices as in the tree, removed or not.
  std::span<const syntax_tree::HtmlAttr> all() const { return attrs_; }
  bool kept(std::size_t index) const {
    if (index < kMaskBits) return (removed_mask_ >> index & 1) == 0;
    return removed_more_.empty() || !removed_more_[index - kMaskBits];
  }
  void remove(std::size_t index);

  // The key under which the attribute is written.
  std::string_view key_of(const syntax_tree::HtmlAttr& attr) const;

  // Calls f(attr) for every kept attribute, in order.
  template <class F>
  void for_each(F&& f) const {
    for (std::size_t i = 0; i < attrs_.size(); ++i) {
      if (kept(i)) f(attrs_[i]);
    }
  }
  template <class Predicate>
  bool any_of(Predicate&& test) const {
    for (std::size_t i = 0; i < attrs_.size(); ++i) {
      if (kept(i) && test(attrs_[i])) return true;
    }
    return false;
  }
  // The last kept attribute, or null.
  const syntax_tree::HtmlAttr* last() const;

 private:
  std::span<const syntax_tree::HtmlAttr> attrs_;
  std::string_view key_;
  // Removed indices: the first kMaskBits as bits, so that removing one
  // allocates nothing; the rest empty until the first removal among them.
  static constexpr std::size_t kMaskBits = 64;
  std::uint64_t removed_mask_ = 0;
  std::vector<bool> removed_more_;
};

// Writes one attribute call under `call_name`, with `key` as its key. Cannot fail.
void compile_attribute(PythonWriter& out, const syntax_tree::HtmlAttr& attr,
                       std::string_view call_name, std::string_view key);

// Writes the calls of `attrs` in order, each under its kind's call name, as
// items of the open container. A meta attribute among them fails, unless
// `skip_meta` leaves them out (a component's, which go to its metadata).
CompileResult<void> compile_attribute_calls(PythonWriter& out, const AttributeList& attrs,
                                            bool skip_meta = false);

// Writes the start tag of an HTML element: "<name", then its attributes as
// literal text (joined to the text before it) when every ordinary attribute
// is plainly static, else one ElementAttrsNode call spanning `tag_token`;
// then an ElementKeyNode call per "#d-key" and the no-morph marker per
// "#d-ignore"; then ">" if `closed`. `names` is scratch for the call's names.
CompileResult<void> compile_start_tag(PythonWriter& out, UniqueNamesWriter& names,
                                      std::string_view name, const AttributeList& attrs,
                                      const syntax_tree::Token& tag_token, bool closed);

// Whether the literal attribute text of an element ends in an unquoted value
// ("<img src=a.png"). A "/>" written straight after it would be read by a
// browser as part of the value, so the void element's end needs a space.
bool ends_with_unquoted_value(const AttributeList& attrs);

// Writes the metadata tuple of a component, from the meta attributes among
// `attrs` (at least one): (kind[, ("key", call)][, ("morph", "ignore")],).
CompileResult<void> compile_component_metadata(PythonWriter& out, const AttributeList& attrs,
                                               std::string_view kind);

}  // namespace dravo::template_compiler

#endif  // DRAVO_TEMPLATE_COMPILER_ATTRIBUTES_H_
