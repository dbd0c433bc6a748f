#include "binding/browser_results.h"

#include <array>
#include <cstring>
#include <utility>

namespace dravo::binding {
namespace {

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The str of each distinct name of one result, made once: a snippet reads
// few names, often several times ("x + x"). Past kSlots distinct names the
// rest are made one by one, so a large module costs no more than before.
class NameStrings {
 public:
  NameStrings() = default;
  NameStrings(const NameStrings&) = delete;
  NameStrings& operator=(const NameStrings&) = delete;
  ~NameStrings() {
    for (size_t i = 0; i < used_; ++i) Py_DECREF(slots_[i].second);
  }

  // A new reference to the str of `name`.
  PyResult<Ref> get(std::string_view name) {
    for (size_t i = 0; i < used_; ++i) {
      if (slots_[i].first == name) return Ref::borrow(slots_[i].second);
    }
    DRAVO_ASSIGN_OR_RETURN(Ref text, py_js_text(name));
    if (used_ < kSlots) {
      Py_INCREF(text.get());
      slots_[used_++] = {name, text.get()};
    }
    return text;
  }

 private:
  static constexpr size_t kSlots = 16;
  std::array<std::pair<std::string_view, PyObject*>, kSlots> slots_{};
  size_t used_ = 0;
};

PyResult<Ref> py_u32(uint32_t value) { return checked(PyLong_FromUnsignedLong(value)); }

}  // namespace

PyResult<Ref> py_js_text(std::string_view text) {
  if (is_ascii(text)) {
    Ref out = Ref::steal(PyUnicode_New(static_cast<Py_ssize_t>(text.size()), 127));
    if (!out) return fetch_error();
    if (!text.empty()) std::memcpy(PyUnicode_DATA(out.get()), text.data(), text.size());
    return out;
  }
  return checked(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()),
                                      "surrogatepass"));
}

PyResult<Ref> py_name_ranges(std::span<const browser::NameRange> ranges) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(ranges.size())));
  if (!list) return fetch_error();
  NameStrings names;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const browser::NameRange& item = ranges[i];
    DRAVO_ASSIGN_OR_RETURN(Ref name, names.get(item.name));
    DRAVO_ASSIGN_OR_RETURN(Ref start, py_u32(item.start));
    DRAVO_ASSIGN_OR_RETURN(Ref end, py_u32(item.end));
    PyObject* tuple = PyTuple_New(3);
    if (!tuple) return fetch_error();
    PyTuple_SET_ITEM(tuple, 0, name.release());
    PyTuple_SET_ITEM(tuple, 1, start.release());
    PyTuple_SET_ITEM(tuple, 2, end.release());
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), tuple);
  }
  return list;
}

PyResult<Ref> py_browser_source_analysis(const browser::BrowserSourceAnalysis& analysis) {
  DRAVO_ASSIGN_OR_RETURN(Ref references, py_name_ranges(analysis.references));
  PyObject* tuple = PyTuple_New(2);
  if (!tuple) return fetch_error();
  PyObject* ok = analysis.ok ? Py_True : Py_False;
  Py_INCREF(ok);
  PyTuple_SET_ITEM(tuple, 0, ok);
  PyTuple_SET_ITEM(tuple, 1, references.release());
  return Ref::steal(tuple);
}

}  // namespace dravo::binding
