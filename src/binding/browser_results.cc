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

// The strs of recently reported short ASCII names, shared by every call:
// the snippets of a site read the same few names ("open", "items",
// "$refs") on every request. A str is immutable, so handing out the same
// one changes no result. Direct-mapped by a hash of the name: a name takes
// the place of the older one in its slot, so the cache holds at most
// kSlots strs. Only touched with the GIL held, so calls in turn on several
// threads see it whole.
class SharedNameStrings {
 public:
  // A new reference to the str of `name`.
  static PyResult<Ref> get(std::string_view name) {
    if (name.empty() || name.size() > kLongest) return py_js_text(name);
    uint32_t hash = 2166136261u;
    for (char c : name) {
      if (static_cast<unsigned char>(c) >= 0x80) return py_js_text(name);
      hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    PyObject*& slot = slots_[(hash ^ (hash >> 15)) % kSlots];
    if (slot && static_cast<size_t>(PyUnicode_GET_LENGTH(slot)) == name.size() &&
        std::memcmp(PyUnicode_DATA(slot), name.data(), name.size()) == 0) {
      return Ref::borrow(slot);
    }
    DRAVO_ASSIGN_OR_RETURN(Ref text, py_js_text(name));
    PyObject* older = slot;
    Py_INCREF(text.get());
    slot = text.get();
    Py_XDECREF(older);
    return text;
  }

 private:
  static constexpr size_t kSlots = 256;
  static constexpr size_t kLongest = 32;
  static inline PyObject* slots_[kSlots] = {};
};

// The str of each distinct name of one result, made once: a snippet reads
// few names, often several times ("x + x"). Past kSlots distinct names the
// rest are made one by one, so a large module costs no more than before.
class NameStrings {
 public:
  NameStrings() = default;
  NameStrings(const NameStrings&) = delete;
  NameStrings& operator=(const NameStrings&) = delete;
  ~NameStrings() {
    for (size_t i = 0; i < used_; ++i) Py_DECREF(slots_[i].text);
  }

  // A new reference to the str of `name`, or null with the Python error set.
  PyObject* get(std::string_view name) {
    for (size_t i = 0; i < used_; ++i) {
      const Slot& slot = slots_[i];
      if (slot.size == name.size() && std::memcmp(slot.data, name.data(), name.size()) == 0) {
        return Py_NewRef(slot.text);
      }
    }
    PyResult<Ref> made = SharedNameStrings::get(name);
    if (!made) return nullptr;
    PyObject* text = made->release();
    if (used_ < kSlots) slots_[used_++] = {name.data(), name.size(), Py_NewRef(text)};
    return text;
  }

 private:
  static constexpr size_t kSlots = 16;
  // Only the first used_ slots are ever read, so the rest stay unwritten.
  struct Slot {
    const char* data;
    size_t size;
    PyObject* text;
  };
  Slot slots_[kSlots];
  size_t used_ = 0;
};

// (name, start, end), or null with the Python error set. Takes over the
// reference to `text`.
PyObject* py_name_range(PyObject* text, uint32_t start, uint32_t end) {
  PyObject* py_start = PyLong_FromUnsignedLong(start);
  PyObject* py_end = py_start ? PyLong_FromUnsignedLong(end) : nullptr;
  PyObject* tuple = py_end ? PyTuple_New(3) : nullptr;
  if (!tuple) {
    Py_DECREF(text);
    Py_XDECREF(py_start);
    Py_XDECREF(py_end);
    return nullptr;
  }
  PyTuple_SET_ITEM(tuple, 0, text);
  PyTuple_SET_ITEM(tuple, 1, py_start);
  PyTuple_SET_ITEM(tuple, 2, py_end);
  return tuple;
}

// The (name, start, end) tuples of recently reported references, shared by
// every call: the snippets of a site are analysed again on every request
// and report the same names at the same offsets. A tuple of a str and two
// ints is immutable, so handing out the same one changes no result. An
// entry holds its tuple, and the tuple its str, so a str found in an entry
// is that very object. Direct-mapped by the str and the offsets: a new
// tuple takes the place of the older one in its slot, so the cache holds at
// most kSlots tuples. Only touched with the GIL held, so calls in turn on
// several threads see it whole.
class SharedNameRanges {
 public:
  // A new reference to (text, start, end), or null with the Python error
  // set. Takes over the reference to `text`.
  static PyObject* get(PyObject* text, uint32_t start, uint32_t end) {
    uint64_t key = (reinterpret_cast<uintptr_t>(text) >> 4) ^ (uint64_t{start} << 32 | end);
    key *= 0x9E3779B97F4A7C15ull;
    Slot& slot = slots_[key >> (64 - kSlotBits)];
    if (slot.tuple && slot.text == text && slot.start == start && slot.end == end) {
      Py_DECREF(text);
      return Py_NewRef(slot.tuple);
    }
    PyObject* tuple = py_name_range(text, start, end);
    if (!tuple) return nullptr;
    PyObject* older = slot.tuple;
    slot = {Py_NewRef(tuple), text, start, end};
    Py_XDECREF(older);
    return tuple;
  }

 private:
  static constexpr unsigned kSlotBits = 9;
  static constexpr size_t kSlots = size_t{1} << kSlotBits;
  struct Slot {
    PyObject* tuple;
    PyObject* text;  // the tuple's first item
    uint32_t start;
    uint32_t end;
  };
  static inline Slot slots_[kSlots] = {};
};

// Results of at most this many references share their tuples through
// SharedNameRanges: snippets, which are analysed again and again. A large
// module's references would only push each other out.
constexpr size_t kSharedRangesUpTo = 64;

// [(name, start, end), ...] of items with .name, .start and .end.
template <typename Item>
PyResult<Ref> py_ranges_of(std::span<const Item> ranges) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(ranges.size())));
  if (!list) return fetch_error();
  NameStrings names;
  bool shared = ranges.size() <= kSharedRangesUpTo;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const Item& item = ranges[i];
    PyObject* text = names.get(item.name);
    if (!text) return fetch_error();
    PyObject* tuple = shared ? SharedNameRanges::get(text, item.start, item.end)
                             : py_name_range(text, item.start, item.end);
    if (!tuple) return fetch_error();
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), tuple);
  }
  return list;
}

// (ok, references)
PyResult<Ref> py_analysis(bool ok, Ref references) {
  PyObject* tuple = PyTuple_New(2);
  if (!tuple) return fetch_error();
  PyTuple_SET_ITEM(tuple, 0, Py_NewRef(ok ? Py_True : Py_False));
  PyTuple_SET_ITEM(tuple, 1, references.release());
  return Ref::steal(tuple);
}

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
  return py_ranges_of(ranges);
}

PyResult<Ref> py_browser_source_analysis(const browser::BrowserSourceAnalysis& analysis) {
  DRAVO_ASSIGN_OR_RETURN(Ref references, py_name_ranges(analysis.references));
  return py_analysis(analysis.ok, std::move(references));
}

PyResult<Ref> py_analyze_browser_source(std::string_view input, browser::BrowserMode mode) {
  class Build final : public browser::NameViewSink {
   public:
    void take(std::span<const browser::NameView> references) override {
      list = py_ranges_of(references);
    }
    PyResult<Ref> list = Ref();
  };
  Build build;
  bool ok = browser::analyze_browser_source_into(input, mode, build);
  if (!ok) {
    Ref empty = Ref::steal(PyList_New(0));
    if (!empty) return fetch_error();
    return py_analysis(false, std::move(empty));
  }
  DRAVO_ASSIGN_OR_RETURN(Ref references, std::move(build.list));
  return py_analysis(true, std::move(references));
}

}  // namespace dravo::binding
