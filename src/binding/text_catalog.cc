// The Python class TextCatalog of the `i18n` submodule.
#include "binding/binder.h"
#include "binding/class_object.h"
#include "binding/class_objects.h"
#include "binding/stack_room.h"
#include "catalog/text_catalog.h"

namespace dravo::binding {
namespace {

// The instance payload: the catalog, moved in by the constructor and only read by the methods
// below.
struct TextCatalogRecord {
  i18n::TextCatalog catalog;
};

// Fails unless object is an instance of the TextCatalog type; otherwise gives the record inside
// it.
PyResult<const TextCatalogRecord*> borrow_text_catalog(PyObject* object) {
  return borrow<TextCatalogRecord>(object, text_catalog_type_object(), "TextCatalog");
}

// Every catalog error reaches Python as ValueError carrying the displayed error text.
PythonError text_catalog_error(const i18n::TextCatalogError& error) {
  return lazy_value_error(i18n::display_text_catalog_error(error));
}

constexpr auto kTextCatalogNew =
    signature("TextCatalog.__new__()", 3, "locale", "source", "origin");

// All three arguments are required. The catalog is created inside with_stack_room sized by the
// source length; a failed create raises ValueError and no instance is made.
PyResult<Ref> text_catalog_new(PyTypeObject* cls, const BoundArgs<3>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string_view locale, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::string_view source, args.get(1, to_str_view));
  // origin is taken as an owned string and moved into the catalog, which reports it through
  // origin().
  DRAVO_ASSIGN_OR_RETURN(std::string origin, args.get(2, to_string));
  DRAVO_ASSIGN_OR_RETURN(auto catalog, with_stack_room(kParserStack, source.size(), [&] {
                           return i18n::TextCatalog::create(locale, source, std::move(origin));
                         }));
  if (!catalog) return fail(text_catalog_error(catalog.error()));
  return wrap(cls, TextCatalogRecord{std::move(*catalog)});
}

PyResult<Ref> text_catalog_entries(PyObject* self) {
  DRAVO_ASSIGN_OR_RETURN(const TextCatalogRecord* record, borrow_text_catalog(self));
  // Each entry becomes (id, has_value, [attribute, ...]). The entries are pairs whose second
  // member is the entry, listed in the order entries() yields them.
  return py_list(record->catalog.entries(), [](const auto& item) -> PyResult<Ref> {
    const i18n::TextCatalogEntry& entry = item.second;
    DRAVO_ASSIGN_OR_RETURN(Ref id, py_str(entry.id));
    DRAVO_ASSIGN_OR_RETURN(Ref has_value, py_bool(entry.has_value));
    DRAVO_ASSIGN_OR_RETURN(Ref attributes, py_list(entry.attributes, py_str));
    return py_tuple_of(std::move(id), std::move(has_value), std::move(attributes));
  });
}

constexpr auto kTextCatalogFormat =
    signature("TextCatalog.format()", 1, "message_id", "attribute");

PyResult<Ref> text_catalog_format(PyObject* self, const BoundArgs<2>& args) {
  DRAVO_ASSIGN_OR_RETURN(const TextCatalogRecord* record, borrow_text_catalog(self));
  DRAVO_ASSIGN_OR_RETURN(std::string_view message_id, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::optional<std::string_view> attribute,
                         args.get_or(1, to_optional_str_view, std::nullopt));
  // attribute stays None unless given; an unknown message or attribute comes back as an error and
  // raises ValueError.
  auto text = record->catalog.format(message_id, attribute);
  if (!text) return fail(text_catalog_error(text.error()));
  return py_str(*text);
}

PyResult<Ref> text_catalog_origin(PyObject* self) {
  DRAVO_ASSIGN_OR_RETURN(const TextCatalogRecord* record, borrow_text_catalog(self));
  return py_str(record->catalog.origin());
}

// Both tables end with an all-null row, which CPython uses to find their end.
PyMethodDef text_catalog_methods[] = {
    noargs_method<text_catalog_entries>("entries", "entries($self)\n--\n\n"),
    fastcall_method<kTextCatalogFormat, text_catalog_format>(
        "format", "format($self, message_id, attribute=None)\n--\n\n"),
    {nullptr, nullptr, 0, nullptr},
};
PyGetSetDef text_catalog_getset[] = {
    getter<text_catalog_origin>("origin"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
// Py_tp_new points at new_entry, which binds the arguments against kTextCatalogNew before calling
// text_catalog_new.
PyType_Slot text_catalog_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(&new_entry<kTextCatalogNew, text_catalog_new>)},
    {Py_tp_methods, text_catalog_methods},
    {Py_tp_getset, text_catalog_getset},
    {0, nullptr},
};
// Instances are sized for Instance<TextCatalogRecord> and torn down by dealloc_instance of the
// same type.
const ClassSpec kTextCatalog = {
    .name = "TextCatalog",
    .doc = "TextCatalog(locale, source, origin)\n--\n\n"
           "A checked expression-free source unit kept for compatibility.",
    .basicsize = sizeof(Instance<TextCatalogRecord>),
    .dealloc = &dealloc_instance<TextCatalogRecord>,
    .slots = text_catalog_slots,
    .has_constructor = true,
};
ClassCell text_catalog_cell;

}  // namespace

// Returns the type object that text_catalog_cell holds for kTextCatalog; borrow_text_catalog
// checks instances against it.
PyTypeObject* text_catalog_type_object() { return text_catalog_cell.get(kTextCatalog); }

}  // namespace dravo::binding
