// The syntax tree classes of `template_parser`.
//
// The classes of the tree share one immutable tree while its root object
// lives: reading a nested record or a list of them makes only new small
// objects that point into the same tree (no copy of the subtree). When the
// root goes, the objects still reading the tree keep sharing it while they
// reach more than half of its bytes, and otherwise take copies, one per part
// that no other one's part holds (see syntax_tree/tree_readers.h), so that
// what Python keeps holds about what it can reach. Records never change once
// wrapped, so sharing is invisible from Python: every read still gives new
// objects, equal to those of the last read.
//
// Each class with a constructor is described once, as a table of its fields
// (Field: parameter name, attribute docstring, how None reads), from which
// its constructor, its signature and its attributes are made. The one
// constructor (fields_new) converts the arguments in parameter order, copies
// nested records while holding the trees they view (Borrowed), and lets the
// holds go only once the new object owns copies of the bytes: converting an
// argument can run Python code that drops what an earlier one viewed.
//
// ParseDiagnostic, TagRules and HtmlAttrKind stand alone and hold their
// record by value. The value classes compare records with their operator==;
// repr() is the record's call form. The tagged unions Node and
// TemplateElement are a base class holding the union record plus one
// subclass per variant, whose instances always hold that variant.
#include "binding/syntax_tree_classes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "binding/binder.h"
#include "binding/class_object.h"
#include "binding/class_objects.h"
#include "syntax_tree/own_text.h"
#include "syntax_tree/tree_readers.h"
#include "syntax_tree/text_form.h"

namespace dravo::binding {
namespace st = dravo::syntax_tree;
namespace {

// --- the class of each record --------------------------------------------------

struct ClassInfo {
  const char* name;
  PyTypeObject* (*type)();
};

constexpr ClassInfo class_info(const st::Token*) { return {"Token", token_type_object}; }
constexpr ClassInfo class_info(const st::Comment*) { return {"Comment", comment_type_object}; }
constexpr ClassInfo class_info(const st::Expr*) { return {"Expr", expr_type_object}; }
constexpr ClassInfo class_info(const st::Text*) { return {"Text", text_type_object}; }
constexpr ClassInfo class_info(const st::HtmlAttrKind*) {
  return {"HtmlAttrKind", html_attr_kind_type_object};
}
constexpr ClassInfo class_info(const st::FillDataField*) {
  return {"FillDataField", fill_data_field_type_object};
}
constexpr ClassInfo class_info(const st::FillDataPattern*) {
  return {"FillDataPattern", fill_data_pattern_type_object};
}
constexpr ClassInfo class_info(const st::HtmlAttr*) { return {"HtmlAttr", html_attr_type_object}; }
constexpr ClassInfo class_info(const st::HtmlStartTag*) {
  return {"HtmlStartTag", html_start_tag_type_object};
}
constexpr ClassInfo class_info(const st::HtmlEndTag*) {
  return {"HtmlEndTag", html_end_tag_type_object};
}
constexpr ClassInfo class_info(const st::StaticNamedSlot*) {
  return {"StaticNamedSlot", static_named_slot_type_object};
}
constexpr ClassInfo class_info(const st::Template*) { return {"Template", template_type_object}; }
constexpr ClassInfo class_info(const st::Node*) { return {"Node", node_type_object}; }
constexpr ClassInfo class_info(const st::TemplateElement*) {
  return {"TemplateElement", template_element_type_object};
}
[[maybe_unused]] constexpr ClassInfo class_info(const st::ParseDiagnostic*) {
  return {"ParseDiagnostic", parse_diagnostic_type_object};
}
constexpr ClassInfo class_info(const st::TagRules*) { return {"TagRules", tag_rules_type_object}; }

template <class R>
concept Record = requires { class_info(static_cast<const R*>(nullptr)); };

template <Record R>
constexpr ClassInfo kClass = class_info(static_cast<const R*>(nullptr));

// --- where an object keeps its record ------------------------------------------------

// Records that sit inside a template tree. Their objects hold a Held<R>.
template <Record R>
constexpr bool kInTree = !std::is_same_v<R, st::ParseDiagnostic> &&
                         !std::is_same_v<R, st::TagRules> && !std::is_same_v<R, st::HtmlAttrKind>;

// The record and the bytes its tokens view. The record never changes: a
// parsed template's records go at once with its arena.
template <Record R>
struct Tree {
  Tree(R record, std::shared_ptr<const st::TreeText> text)
      : text(std::move(text)), record(std::move(record)) {}
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree() {
    if constexpr (std::is_same_v<R, st::Template>) st::leave_to_arena(record);
  }

  st::TreeReaders readers;
  std::shared_ptr<const st::TreeText> text;
  R record;
};

// What the converters of a record's fields need: the tree they read, and a
// reference that keeps its memory alive through the conversion (the root
// could go while a list of objects is built, when a collection runs).
struct Owner {
  std::shared_ptr<const void> keep;
  st::TreeReaders* tree = nullptr;         // Null for a record held by value.
  const st::TreeReader* reader = nullptr;  // The reader read from; null for a root.
};

// An object in a tree: a root, or a reader of a part of another's tree.
class InTree : public st::TreeReader {
 public:
  virtual Owner owner() const = 0;
};

// A tree is owned by one object, its root (the object that a constructor,
// or the parser, returned); the objects read out of it are its readers,
// and share it, share a copy of a part or go alone as st::TreeReaders
// decides.
template <Record R>
class Held final : public InTree {
 public:
  // The root of a new tree holding `record`.
  explicit Held(R record) { own(std::move(record)); }
  // A reader of `part`, a record inside the tree of `owner`.
  Held(const Owner& owner, const R& part)
      : record_(owner.keep, &part), tree_(owner.tree), from_(owner.reader) {}
  Held(Held&& other) noexcept
      : record_(std::move(other.record_)), tree_(other.tree_), from_(other.from_),
        root_(other.root_) {
    other.tree_ = nullptr;
    other.root_ = false;
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Held& operator=(Held&&) = delete;
  ~Held() override {
    if (root_) {
      tree_->root_gone(st::part_of(record()));
    } else if (listed()) {
      tree_->remove(this);
    }
  }

  // Called once the object sits at its final address: a reader joins its
  // tree's readers (or takes its own copy at once).
  void settle() {
    if (root_ || tree_ == nullptr) return;
    tree_->add(this, std::exchange(from_, nullptr));
  }

  const R& record() const { return *record_; }
  // The record, with the tree it sits in: holding it keeps that tree's
  // memory, whatever becomes of this object.
  const std::shared_ptr<const R>& shared_record() const { return record_; }
  Owner owner() const override { return {record_, tree_, root_ ? nullptr : this}; }

  st::Part part() const override { return st::part_of(record()); }
  void go_alone() override { own(R(*record_)); }
  void read_in(st::TreeReader& top, st::Part part) override {
    const Owner holder = static_cast<const InTree&>(top).owner();
    record_ = std::shared_ptr<const R>(holder.keep, &part.as<R>());
    tree_ = holder.tree;
    tree_->add(this, nullptr);
  }

 private:
  // The record's tokens may view texts that the caller keeps (a converted
  // argument, another tree): the new tree copies what they view, except for
  // a parsed template, which already holds the text its tokens view.
  void own(R record) {
    std::shared_ptr<const st::TreeText> text;
    if constexpr (std::is_same_v<R, st::Template>) text = record.text;
    if (!text) text = st::own_text(record);
    auto tree = std::make_shared<Tree<R>>(std::move(record), std::move(text));
    tree_ = &tree->readers;
    record_ = std::shared_ptr<const R>(std::move(tree), &tree->record);
    root_ = true;
  }

  std::shared_ptr<const R> record_;
  st::TreeReaders* tree_ = nullptr;
  const st::TreeReader* from_ = nullptr;  // Until settled.
  bool root_ = false;
};

template <Record R>
using Storage = std::conditional_t<kInTree<R>, Held<R>, R>;

// The record of an instance of R's class (or of a subclass).
template <Record R>
const R& record_in(PyObject* self) {
  if constexpr (kInTree<R>) {
    return record_of<Held<R>>(self).record();
  } else {
    return record_of<R>(self);
  }
}

// A new object of `cls` that owns `record` (for a tree record, as the root of
// a tree of its own).
template <Record R>
PyResult<Ref> make_object(PyTypeObject* cls, R record) {
  if constexpr (kInTree<R>) {
    return wrap(cls, Held<R>(std::move(record)));
  } else {
    return wrap(cls, std::move(record));
  }
}

// A new object of `cls` for `part`, a record inside the tree of `owner`.
template <Record R>
PyResult<Ref> share_object(PyTypeObject* cls, const Owner& owner, const R& part) {
  DRAVO_ASSIGN_OR_RETURN(Ref object, wrap(cls, Held<R>(owner, part)));
  record_of<Held<R>>(object.get()).settle();
  return object;
}

// The tree that the object `self` points into.
template <Record R>
Owner owner_of(PyObject* self) {
  return record_of<Held<R>>(self).owner();
}

PyTypeObject* node_class(const st::Node& record) {
  return std::holds_alternative<st::Node::WithBody>(record.variant)
             ? node_with_body_type_object()
             : node_self_closing_type_object();
}

PyTypeObject* template_element_class(const st::TemplateElement& record) {
  static PyTypeObject* (*const kClasses[])() = {template_element_node_type_object,
                                                template_element_expr_type_object,
                                                template_element_text_type_object};
  return kClasses[record.variant.index()]();
}

// Read access to the record of an instance of R's class (or of a subclass);
// anything else fails with TypeError "'{}' object cannot be cast as '{}'".
template <Record R>
PyResult<const R*> borrow_record(PyObject* object) {
  if (!PyObject_TypeCheck(object, kClass<R>.type())) {
    return fail(cast_error(object, kClass<R>.name));
  }
  return &record_in<R>(object);
}

// --- Python objects to records ---------------------------------------------------

// A copy of the record of an instance of R's class (or of a subclass).
template <Record R>
PyResult<R> to_record(PyObject* object) {
  DRAVO_ASSIGN_OR_RETURN(const R* record, borrow_record<R>(object));
  return R(*record);
}

PyResult<std::vector<st::AliasGroup>> to_alias_groups(PyObject* object) {
  return to_vector(object, to_string_vector);
}

// One Unicode scalar value: like text, a lone surrogate cannot be encoded.
PyResult<char32_t> to_scalar(PyObject* object) {
  if (PyUnicode_Check(object) && PyUnicode_AsUTF8AndSize(object, nullptr) == nullptr) {
    return fetch_error();
  }
  return to_char(object);
}

PythonError runtime_error(std::string message) {
  return PythonError([] { return PyExc_RuntimeError; }, std::move(message));
}

// A dict (or subclass) from str to a sequence of str, read entry by entry in
// the dict's own order. Converting a value may run Python code that changes
// the dict; that fails as iterating a changed dict fails in Python.
PyResult<std::map<std::string, std::vector<std::string>>> to_slot_data_fields(PyObject* object) {
  if (!PyDict_Check(object)) return fail(cast_error(object, "dict"));
  std::map<std::string, std::vector<std::string>> fields;
  const Py_ssize_t size = PyDict_Size(object);
  Py_ssize_t position = 0;
  Py_ssize_t seen = 0;
  while (true) {
    if (PyDict_Size(object) != size) {
      return fail(runtime_error("dictionary changed size during iteration"));
    }
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    if (!PyDict_Next(object, &position, &key, &value)) break;
    if (++seen > size) return fail(runtime_error("dictionary keys changed during iteration"));
    // Own both: the conversions below may drop the dict's references.
    Ref key_ref = Ref::borrow(key);
    Ref value_ref = Ref::borrow(value);
    DRAVO_ASSIGN_OR_RETURN(std::string name, to_string(key_ref.get()));
    DRAVO_ASSIGN_OR_RETURN(std::vector<std::string> names, to_string_vector(value_ref.get()));
    fields.insert_or_assign(std::move(name), std::move(names));
  }
  return fields;
}

// --- constructor arguments to records ----------------------------------------------

// The trees that a constructor's copied records still view. A record copied
// out of an argument views the bytes of the tree it was read from until the
// new object copies them (Held::own), and converting the next argument, or
// the next item of a list, can run Python code (a sequence's `__len__` or
// `__getitem__`, an `__index__`, a `__bool__`, a collection) that drops the
// argument, its tree's root or the item just read. Each copy therefore takes
// a hold on its tree first, and the holds last until the new object owns
// its bytes.
class Borrowed {
 public:
  // A copy of the record of an instance of R's class (or of a subclass),
  // whose tree stays held.
  template <Record R>
  PyResult<R> copy(PyObject* object) {
    if (!PyObject_TypeCheck(object, kClass<R>.type())) {
      return fail(cast_error(object, kClass<R>.name));
    }
    const std::shared_ptr<const R>& record = record_of<Held<R>>(object).shared_record();
    hold(record);
    return R(*record);
  }

 private:
  void hold(std::shared_ptr<const void> tree) {
    // Items of one list mostly come from one tree: hold it once.
    if (!trees_.empty() && !trees_.back().owner_before(tree) && !tree.owner_before(trees_.back())) {
      return;
    }
    trees_.push_back(std::move(tree));
  }

  std::vector<std::shared_ptr<const void>> trees_;
};

// A field's value from an argument, chosen by the field's type: nested
// records are copied (their trees held by `borrowed`), lists read item by
// item as sequences, optional values take None for absent.
template <class T>
struct As {};

template <Record R>
  requires kInTree<R>
PyResult<R> from_py(PyObject* object, Borrowed& borrowed, As<R>) {
  return borrowed.copy<R>(object);
}
PyResult<st::HtmlAttrKind> from_py(PyObject* object, Borrowed&, As<st::HtmlAttrKind>) {
  return to_record<st::HtmlAttrKind>(object);
}
PyResult<bool> from_py(PyObject* object, Borrowed&, As<bool>) { return to_bool(object); }
PyResult<char32_t> from_py(PyObject* object, Borrowed&, As<char32_t>) { return to_scalar(object); }

template <class T>
PyResult<std::optional<T>> from_py(PyObject* object, Borrowed& borrowed, As<std::optional<T>>) {
  if (object == Py_None) return std::optional<T>();
  DRAVO_ASSIGN_OR_RETURN(T value, from_py(object, borrowed, As<T>()));
  return std::optional<T>(std::move(value));
}

template <class T>
PyResult<st::OptionalBox<T>> from_py(PyObject* object, Borrowed& borrowed,
                                     As<st::OptionalBox<T>>) {
  DRAVO_ASSIGN_OR_RETURN(std::optional<T> value, from_py(object, borrowed, As<std::optional<T>>()));
  return st::OptionalBox<T>(std::move(value));
}

template <class T>
PyResult<st::List<T>> from_py(PyObject* object, Borrowed& borrowed, As<st::List<T>>) {
  st::List<T> items;
  size_t hint = 0;
  DRAVO_TRY(for_each_sequence_item(object, &hint, [&](PyObject* item) -> Status {
    if (items.empty() && hint) items.reserve(hint);
    DRAVO_ASSIGN_OR_RETURN(T value, borrowed.copy<T>(item));
    items.push_back(std::move(value));
    return {};
  }));
  return items;
}

PyResult<st::UsedVariables> from_py(PyObject* object, Borrowed& borrowed, As<st::UsedVariables>) {
  DRAVO_ASSIGN_OR_RETURN(st::List<st::Token> tokens,
                         from_py(object, borrowed, As<st::List<st::Token>>()));
  return st::UsedVariables(std::move(tokens));
}

// --- fields as data --------------------------------------------------------------------

// One field of a record: its constructor parameter and its read-only
// attribute. `Member` is a data member of the record, or of the variant a
// Node_* class holds.
template <auto Member>
struct Field {
  static constexpr auto member = Member;

  const char* name;
  const char* doc = "";
  // A list parameter for which None stands for the empty list.
  bool none_is_empty = false;
  // A parameter that may be left out, for None.
  bool defaults_to_none = false;
};

template <class>
struct MemberOf;
template <class S, class T>
struct MemberOf<T S::*> {
  using Shape = S;
  using Type = T;
};

// The type of a field, and the record (or variant) it is a member of.
template <auto Member>
using FieldType = typename MemberOf<decltype(Member)>::Type;
template <auto Member>
using ShapeOf = typename MemberOf<decltype(Member)>::Shape;

// The signature of a constructor whose parameters are `fields`, in order;
// the parameters from the first one with a default on are optional.
template <class... Fields>
constexpr Signature<sizeof...(Fields)> fields_signature(const char* full_name,
                                                        const std::tuple<Fields...>& fields) {
  return std::apply(
      [full_name](const auto&... field) {
        size_t required = 0;
        bool optional = false;
        ((optional = optional || field.defaults_to_none, required += optional ? 0 : 1), ...);
        return Signature<sizeof...(Fields)>{full_name, required, {field.name...}};
      },
      fields);
}

// Converts argument `i` into its field of `shape`.
template <auto Member, size_t N>
Status convert_field(const Field<Member>& field, const BoundArgs<N>& args, size_t i,
                     Borrowed& borrowed, ShapeOf<Member>& shape) {
  using T = FieldType<Member>;
  if (!args.given(i)) return {};  // Left out: the field keeps its default, None.
  if (field.none_is_empty && args[i] == Py_None) return {};
  DRAVO_ASSIGN_OR_RETURN(shape.*Member, args.get(i, [&borrowed](PyObject* object) {
                           return from_py(object, borrowed, As<T>());
                         }));
  return {};
}

// The constructor of a class whose record is `Stored`, built from a `Shape`
// (the record itself, or the variant of a Node_* class) whose fields are
// `Fields`: the arguments convert in parameter order and the first failure
// raises; the new object owns copies of the bytes its tokens view before
// the trees borrowed from the arguments are let go.
template <class Stored, const auto& Fields, const auto& Sig>
PyResult<Ref> fields_new(PyTypeObject* cls, const BoundArgs<Sig.names.size()>& args) {
  using Shape = ShapeOf<std::get<0>(Fields).member>;
  Borrowed borrowed;
  Shape shape;
  Status status;
  size_t i = 0;
  auto convert = [&](const auto& field) {
    if (status) status = convert_field(field, args, i, borrowed, shape);
    ++i;
  };
  std::apply([&](const auto&... field) { (convert(field), ...); }, Fields);
  DRAVO_TRY(status);
  return make_object(cls, Stored{std::move(shape)});
}

// --- records to Python objects ---------------------------------------------------

// Each converter takes the owner of the tree that `v` sits in, so that nested
// records become objects sharing that tree; plain values ignore it.
PyResult<Ref> to_py(const std::string& v, const Owner&);
PyResult<Ref> to_py(std::string_view v, const Owner&);
PyResult<Ref> to_py(std::size_t v, const Owner&);
PyResult<Ref> to_py(bool v, const Owner&);
PyResult<Ref> to_py(char32_t v, const Owner&);
PyResult<Ref> to_py(const st::LineCol& v, const Owner&);
PyResult<Ref> to_py(const st::Node& v, const Owner& owner);
PyResult<Ref> to_py(const st::TemplateElement& v, const Owner& owner);
template <Record R>
PyResult<Ref> to_py(const R& v, const Owner& owner);
template <class T>
PyResult<Ref> to_py(const std::optional<T>& v, const Owner& owner);
template <class T>
PyResult<Ref> to_py(const st::OptionalBox<T>& v, const Owner& owner);
template <class T>
PyResult<Ref> to_py(const st::List<T>& v, const Owner& owner);
template <class T>
PyResult<Ref> to_py(const std::vector<T>& v, const Owner& owner);
PyResult<Ref> to_py(const st::UsedVariables& v, const Owner& owner);
template <class T>
PyResult<Ref> to_py(const std::map<std::string, T>& v, const Owner& owner);

PyResult<Ref> to_py(const std::string& v, const Owner&) { return py_str(v); }
PyResult<Ref> to_py(std::string_view v, const Owner&) { return py_str(v); }
PyResult<Ref> to_py(std::size_t v, const Owner&) { return py_uint(v); }
PyResult<Ref> to_py(bool v, const Owner&) { return py_bool(v); }
PyResult<Ref> to_py(char32_t v, const Owner&) { return py_char(v); }

PyResult<Ref> to_py(const st::LineCol& v, const Owner&) {
  DRAVO_ASSIGN_OR_RETURN(Ref line, py_uint(v.first));
  DRAVO_ASSIGN_OR_RETURN(Ref column, py_uint(v.second));
  return py_tuple_of(std::move(line), std::move(column));
}

// Tree records share the tree; the others are copied into the new object.
template <Record R>
PyResult<Ref> to_py(const R& v, const Owner& owner) {
  if constexpr (kInTree<R>) {
    return share_object(kClass<R>.type(), owner, v);
  } else {
    return wrap(kClass<R>.type(), R(v));
  }
}

PyResult<Ref> to_py(const st::Node& v, const Owner& owner) {
  return share_object(node_class(v), owner, v);
}
PyResult<Ref> to_py(const st::TemplateElement& v, const Owner& owner) {
  return share_object(template_element_class(v), owner, v);
}

template <class T>
PyResult<Ref> to_py(const std::optional<T>& v, const Owner& owner) {
  if (!v) return py_none();
  return to_py(*v, owner);
}

template <class T>
PyResult<Ref> to_py(const st::OptionalBox<T>& v, const Owner& owner) {
  if (!v) return py_none();
  return to_py(*v, owner);
}

template <class T>
PyResult<Ref> to_py(const st::List<T>& v, const Owner& owner) {
  return py_list(v, [&owner](const T& item) { return to_py(item, owner); });
}

template <class T>
PyResult<Ref> to_py(const std::vector<T>& v, const Owner& owner) {
  return py_list(v, [&owner](const T& item) { return to_py(item, owner); });
}

PyResult<Ref> to_py(const st::UsedVariables& v, const Owner& owner) {
  return py_list(v, [&owner](const st::Token& item) { return to_py(item, owner); });
}

template <class T>
PyResult<Ref> to_py(const std::map<std::string, T>& v, const Owner& owner) {
  Ref dict = Ref::steal(PyDict_New());
  if (!dict) return fetch_error();
  for (const auto& [key, value] : v) {
    DRAVO_ASSIGN_OR_RETURN(Ref py_key, py_str(key));
    DRAVO_ASSIGN_OR_RETURN(Ref py_value, to_py(value, owner));
    DRAVO_TRY(checked_status(PyDict_SetItem(dict.get(), py_key.get(), py_value.get())));
  }
  return dict;
}

// The owner to hand to the converters of R's fields: R's own tree, or none
// for a record held by value (its fields are copied, never shared).
template <Record R>
Owner field_owner(PyObject* self) {
  if constexpr (kInTree<R>) {
    return owner_of<R>(self);
  } else {
    return {};
  }
}

// --- attributes, repr, comparison --------------------------------------------------

// Reads `Member` of the record of `self`.
template <Record R, auto Member>
PyResult<Ref> get_field(PyObject* self) {
  if constexpr (std::is_member_function_pointer_v<decltype(Member)>) {
    return to_py((record_in<R>(self).*Member)(), field_owner<R>(self));  // Token's accessors.
  } else {
    return to_py(record_in<R>(self).*Member, field_owner<R>(self));
  }
}

// Reads `Member` of the record of `self`, or of the variant that a Node_*
// object always holds (the variant classes are fixed, so no `__class__`
// assignment can break that).
template <Record Stored, auto Member>
PyResult<Ref> get_member(PyObject* self) {
  using Shape = ShapeOf<Member>;
  const Stored& record = record_in<Stored>(self);
  if constexpr (std::is_same_v<Stored, Shape>) {
    return to_py(record.*Member, field_owner<Stored>(self));
  } else {
    return to_py(std::get<Shape>(record.variant).*Member, field_owner<Stored>(self));
  }
}

template <Record R, auto Member>
PyGetSetDef field(const char* name, const char* doc) {
  return getter<&get_field<R, Member>>(name, doc);
}

// The attributes of the fields `Fields` of a class whose record is `Stored`.
template <Record Stored, const auto& Fields, size_t... I>
PyGetSetDef* fields_getset(std::index_sequence<I...>);

template <Record Stored, const auto& Fields>
PyGetSetDef* fields_getset() {
  return fields_getset<Stored, Fields>(
      std::make_index_sequence<std::tuple_size_v<std::remove_cvref_t<decltype(Fields)>>>());
}

template <Record R>
PyResult<Ref> call_form_of(PyObject* self) {
  return py_str(st::call_form(record_in<R>(self)));
}

// `==` compares records of the same class, `!=` negates Python's own `==`,
// everything else is NotImplemented.
template <Record R>
PyResult<Ref> compare_records(PyObject* self, PyObject* other, int op) {
  if (op == Py_NE) {
    DRAVO_ASSIGN_OR_RETURN(Ref equal, checked(PyObject_RichCompare(self, other, Py_EQ)));
    const int truth = PyObject_IsTrue(equal.get());
    if (truth < 0) return fetch_error();
    return py_bool(truth == 0);
  }
  if (op != Py_EQ || !PyObject_TypeCheck(other, kClass<R>.type())) {
    return Ref::borrow(Py_NotImplemented);
  }
  return py_bool(record_in<R>(self) == record_in<R>(other));
}

template <const auto& Sig, auto Body>
void* new_slot() {
  return reinterpret_cast<void*>(&new_entry<Sig, Body>);
}

template <auto Body>
void* unary_slot() {
  return reinterpret_cast<void*>(&unary_entry<Body>);
}

template <Record R>
void* repr_fn() {
  return unary_slot<call_form_of<R>>();
}

template <Record R>
void* richcompare_fn() {
  return reinterpret_cast<void*>(&richcompare_entry<compare_records<R>>);
}

constexpr PyGetSetDef kEnd = {nullptr, nullptr, nullptr, nullptr, nullptr};

// The slots of a class with a constructor and value equality. One array per
// instantiation, filled on its first call.
template <const auto& Sig, auto New, Record R>
PyType_Slot* value_class_slots(PyGetSetDef* getset) {
  static PyType_Slot slots[] = {
      {Py_tp_new, new_slot<Sig, New>()},
      {Py_tp_getset, getset},
      {Py_tp_repr, repr_fn<R>()},
      {Py_tp_richcompare, richcompare_fn<R>()},
      {0, nullptr},
  };
  return slots;
}

template <Record Stored, const auto& Fields, size_t... I>
PyGetSetDef* fields_getset(std::index_sequence<I...>) {
  static PyGetSetDef getset[] = {
      getter<&get_member<Stored, std::get<I>(Fields).member>>(std::get<I>(Fields).name,
                                                              std::get<I>(Fields).doc)...,
      kEnd,
  };
  return getset;
}

// The slots of a value class whose fields are `Fields`, as constructor
// parameters and as attributes.
template <Record R, const auto& Fields, const auto& Sig>
PyType_Slot* fields_class_slots() {
  return value_class_slots<Sig, fields_new<R, Fields, Sig>, R>(fields_getset<R, Fields>());
}

// --- ParseDiagnostic -------------------------------------------------------------

using st::ParseDiagnostic;

PyGetSetDef parse_diagnostic_getset[] = {
    field<ParseDiagnostic, &ParseDiagnostic::code>(
        "code", "Stable identifier for the broad failure category."),
    field<ParseDiagnostic, &ParseDiagnostic::message>(
        "message", "The same rendered text carried by the Python exception."),
    field<ParseDiagnostic, &ParseDiagnostic::start_index>(
        "start_index", "Inclusive UTF-8 byte offset, when the parser has a source position."),
    field<ParseDiagnostic, &ParseDiagnostic::end_index>(
        "end_index", "Exclusive UTF-8 byte offset, when the parser has a source position."),
    field<ParseDiagnostic, &ParseDiagnostic::start_line>(
        "start_line", "1-based start line, when the parser has a source position."),
    field<ParseDiagnostic, &ParseDiagnostic::start_column>(
        "start_column", "1-based start column, when the parser has a source position."),
    field<ParseDiagnostic, &ParseDiagnostic::end_line>(
        "end_line", "1-based end line, when the parser has a source position."),
    field<ParseDiagnostic, &ParseDiagnostic::end_column>(
        "end_column", "1-based end column, when the parser has a source position."),
    kEnd,
};

PyType_Slot parse_diagnostic_slots[] = {
    {Py_tp_getset, parse_diagnostic_getset},
    {Py_tp_repr, repr_fn<ParseDiagnostic>()},
    {0, nullptr},
};

// --- Token, Comment, Expr, Text ----------------------------------------------------

using st::Comment;
using st::Expr;
using st::Text;
using st::Token;

constexpr auto kTokenNew =
    signature("Token.__new__()", 4, "content", "start_index", "end_index", "line_col");

// The one constructor whose fields are not records: the content views the
// `str` argument, which the call holds (BoundArgs) while the integers
// convert, and the new object copies it.
PyResult<Ref> token_new(PyTypeObject* cls, const BoundArgs<4>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string_view content, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::size_t start_index, args.get(1, to_usize));
  DRAVO_ASSIGN_OR_RETURN(std::size_t end_index, args.get(2, to_usize));
  DRAVO_ASSIGN_OR_RETURN(st::LineCol line_col, args.get(3, to_usize_pair));
  return make_object(cls, Token{content, start_index, end_index, line_col});
}

PyGetSetDef token_getset[] = {
    field<Token, &Token::content>("content", "String content of the token"),
    field<Token, &Token::start_index>("start_index", "Start index in the original input string"),
    field<Token, &Token::end_index>("end_index", "End index in the original input string"),
    field<Token, &Token::line_col>("line_col", "Line and column number"),
    kEnd,
};

constexpr std::tuple kCommentFields{
    Field<&Comment::token>{"token",
                           "Token containing the entire comment span including `{# #}` or "
                           "`<!-- ... -->` delimiters"},
    Field<&Comment::value>{"value", "Token for the comment text (without the delimiters)"},
};
constexpr auto kCommentNew = fields_signature("Comment.__new__()", kCommentFields);

constexpr std::tuple kExprFields{
    Field<&Expr::token>{"token",
                        "Token containing the entire expression span including `{{ }}` "
                        "delimiters"},
    Field<&Expr::value>{"value", "A single value inside the expression with optional filters"},
    Field<&Expr::used_variables>{"used_variables",
                                 "Variables that are used from the outside context"},
    Field<&Expr::comments>{"comments", "Comments found in the original source"},
};
constexpr auto kExprNew = fields_signature("Expr.__new__()", kExprFields);

constexpr std::tuple kTextFields{
    Field<&Text::token>{"token", "Token containing the text content and position information"},
};
constexpr auto kTextNew = fields_signature("Text.__new__()", kTextFields);

// --- HtmlAttrKind ------------------------------------------------------------------

using st::HtmlAttrKind;

PyResult<Ref> html_attr_kind_text(PyObject* self) {
  return py_str(st::html_attr_kind_text(record_in<HtmlAttrKind>(self)));
}

PyResult<Ref> html_attr_kind_value(PyObject* self) {
  return py_uint(static_cast<std::uint8_t>(record_in<HtmlAttrKind>(self)));
}

PyType_Slot html_attr_kind_slots[] = {
    {Py_tp_repr, unary_slot<html_attr_kind_text>()},
    {Py_nb_int, unary_slot<html_attr_kind_value>()},
    {Py_tp_richcompare, richcompare_fn<HtmlAttrKind>()},
    {0, nullptr},
};

Status init_html_attr_kind_attributes(PyTypeObject* cls) {
  for (HtmlAttrKind kind : {HtmlAttrKind::Static, HtmlAttrKind::Expression, HtmlAttrKind::Template,
                            HtmlAttrKind::Meta}) {
    DRAVO_TRY(set_class_attribute(cls, st::html_attr_kind_name(kind), wrap(cls, kind)));
  }
  return {};
}

// --- FillDataField, FillDataPattern, HtmlAttr --------------------------------------

using st::FillDataField;
using st::FillDataPattern;
using st::HtmlAttr;

constexpr std::tuple kFillDataFieldFields{
    Field<&FillDataField::source>{"source", "Slot-data key read by this field."},
    Field<&FillDataField::target>{"target", "Template variable introduced for the field value."},
};
constexpr auto kFillDataFieldNew = fields_signature("FillDataField.__new__()", kFillDataFieldFields);

constexpr std::tuple kFillDataPatternFields{
    Field<&FillDataPattern::token>{"token", "Token containing the complete binding expression."},
    Field<&FillDataPattern::whole>{
        "whole", "Variable receiving the whole slot-data record, for `data=\"data\"`."},
    Field<&FillDataPattern::fields>{"fields",
                                    "Selected fields, empty for a whole-record binding."},
    Field<&FillDataPattern::rest>{
        "rest", "Variable receiving unselected fields after `**`, when present."},
};
constexpr auto kFillDataPatternNew =
    fields_signature("FillDataPattern.__new__()", kFillDataPatternFields);

constexpr std::tuple kHtmlAttrFields{
    Field<&HtmlAttr::token>{"token", "Token containing the entire attribute span"},
    Field<&HtmlAttr::key>{"key", "The attribute key/name"},
    Field<&HtmlAttr::value>{"value",
                            "The attribute value with quotes (None for boolean attributes)"},
    Field<&HtmlAttr::inner_value>{
        "inner_value", "The attribute value without quotes (None for boolean attributes)"},
    Field<&HtmlAttr::quote_char>{
        "quote_char", "Whether the value is quoted, e.g. `key=\"value\"` or `key='value'`"},
    Field<&HtmlAttr::kind>{"kind", "The kind of attribute, determining how it should be processed"},
    Field<&HtmlAttr::comments>{"comments", "All comments found in the attribute"},
    Field<&HtmlAttr::used_variables>{"used_variables", "All variables used in the attribute"},
    Field<&HtmlAttr::fill_data_pattern>{
        .name = "fill_data_pattern",
        .doc = "Parsed binding for a direct `<d-fill data=\"...\">` attribute.",
        .defaults_to_none = true},
};
constexpr auto kHtmlAttrNew = fields_signature("HtmlAttr.__new__()", kHtmlAttrFields);

// --- HtmlStartTag, HtmlEndTag ------------------------------------------------------

using st::HtmlEndTag;
using st::HtmlStartTag;

constexpr const char* kTagTokenDoc =
    "Token containing the entire tag span including `<`, `>`, and `/` delimiters";

constexpr std::tuple kHtmlStartTagFields{
    Field<&HtmlStartTag::token>{"token", kTagTokenDoc},
    Field<&HtmlStartTag::name>{"name", "The name of the tag"},
    Field<&HtmlStartTag::attrs>{"attrs", "The attributes of the tag"},
    Field<&HtmlStartTag::is_self_closing>{"is_self_closing", "Whether the tag is self-closing"},
    Field<&HtmlStartTag::comments>{"comments", "All comments found in the tag"},
};
constexpr auto kHtmlStartTagNew = fields_signature("HtmlStartTag.__new__()", kHtmlStartTagFields);

constexpr std::tuple kHtmlEndTagFields{
    Field<&HtmlEndTag::token>{"token", kTagTokenDoc},
    Field<&HtmlEndTag::name>{"name", "The name of the tag"},
    Field<&HtmlEndTag::comments>{"comments", "All comments found in the tag"},
};
constexpr auto kHtmlEndTagNew = fields_signature("HtmlEndTag.__new__()", kHtmlEndTagFields);

// --- Node and its variants ------------------------------------------------------------

using st::Node;
using WithBody = st::Node::WithBody;
using SelfClosing = st::Node::SelfClosing;

PyResult<Ref> node_name(PyObject* self) {
  return py_str(record_in<Node>(self).start_tag().name.content());
}

PyGetSetDef node_getset[] = {
    getter<&node_name>("name", "Get the name of the node"),
    kEnd,
};

PyType_Slot node_slots[] = {
    {Py_tp_getset, node_getset},
    {Py_tp_repr, repr_fn<Node>()},
    {0, nullptr},
};

constexpr std::tuple kNodeWithBodyFields{
    Field<&WithBody::start_tag>{"start_tag"},
    Field<&WithBody::end_tag>{"end_tag"},
    Field<&WithBody::body>{"body"},
    Field<&WithBody::used_variables>{"used_variables"},
    Field<&WithBody::introduced_variables>{"introduced_variables"},
    Field<&WithBody::comments>{"comments"},
    Field<&WithBody::contains_fills>{"contains_fills"},
};
constexpr auto kNodeWithBodyNew = fields_signature("Node_WithBody.__new__()", kNodeWithBodyFields);

constexpr std::tuple kNodeSelfClosingFields{
    Field<&SelfClosing::start_tag>{"start_tag"},
    Field<&SelfClosing::used_variables>{"used_variables"},
    Field<&SelfClosing::introduced_variables>{"introduced_variables"},
    Field<&SelfClosing::comments>{"comments"},
    Field<&SelfClosing::contains_fills>{"contains_fills"},
};
constexpr auto kNodeSelfClosingNew =
    fields_signature("Node_SelfClosing.__new__()", kNodeSelfClosingFields);

// A variant class of Node: the union's repr, its own constructor and fields.
template <const auto& Fields, const auto& Sig>
PyType_Slot* node_variant_slots() {
  static PyType_Slot slots[] = {
      {Py_tp_new, new_slot<Sig, fields_new<Node, Fields, Sig>>()},
      {Py_tp_getset, fields_getset<Node, Fields>()},
      {0, nullptr},
  };
  return slots;
}

// --- TemplateElement and its variants -------------------------------------------------

using st::TemplateElement;

PyType_Slot template_element_slots[] = {
    {Py_tp_repr, repr_fn<TemplateElement>()},
    {0, nullptr},
};

PyResult<Ref> element_payload(PyObject* self) {
  const Owner owner = owner_of<TemplateElement>(self);
  const TemplateElement& element = record_in<TemplateElement>(self);
  if (const st::Node* node = element.node()) return to_py(*node, owner);
  if (const st::Expr* expr = element.expr()) return to_py(*expr, owner);
  return to_py(*element.text(), owner);
}

Py_ssize_t element_length(PyObject* /*self*/) { return 1; }

// e[idx]: only 0, the payload; negative indices are not counted from the end.
PyObject* element_subscript(PyObject* self, PyObject* key) {
  return guard([&]() -> PyResult<Ref> {
    PyResult<std::size_t> index = to_usize(key);
    if (!index) return fail(argument_error("idx", std::move(index).error()));
    if (*index != 0) {
      return fail(PythonError([] { return PyExc_IndexError; }, "tuple index out of range"));
    }
    return element_payload(self);
  });
}

// One payload, converted as a field is.
template <Record Payload>
PyResult<Ref> element_new(PyTypeObject* cls, const BoundArgs<1>& args) {
  Borrowed borrowed;
  DRAVO_ASSIGN_OR_RETURN(Payload payload, args.get(0, [&borrowed](PyObject* object) {
                           return borrowed.copy<Payload>(object);
                         }));
  return make_object(cls, TemplateElement{std::move(payload)});
}

PyGetSetDef element_getset[] = {
    getter<&element_payload>("_0"),
    kEnd,
};

constexpr auto kTemplateElementNodeNew = signature("TemplateElement_Node.__new__()", 1, "_0");
constexpr auto kTemplateElementExprNew = signature("TemplateElement_Expr.__new__()", 1, "_0");
constexpr auto kTemplateElementTextNew = signature("TemplateElement_Text.__new__()", 1, "_0");

template <const auto& Sig, Record Payload>
PyType_Slot* element_variant_slots() {
  static PyType_Slot slots[] = {
      {Py_tp_new, new_slot<Sig, element_new<Payload>>()},
      {Py_tp_getset, element_getset},
      {Py_mp_length, reinterpret_cast<void*>(&element_length)},
      {Py_mp_subscript, reinterpret_cast<void*>(&element_subscript)},
      {0, nullptr},
  };
  return slots;
}

// --- StaticNamedSlot and Template -------------------------------------------------

using st::StaticNamedSlot;
using st::Template;

constexpr std::tuple kStaticNamedSlotFields{
    Field<&StaticNamedSlot::token>{
        "token", "Token containing the slot name (from the `name` attribute's inner value)"},
    Field<&StaticNamedSlot::required>{
        "required",
        "Whether this slot is required\n"
        "- `None`: unknown (no explicit `required` attribute, but has `d-bind` or `d-required`)\n"
        "- `Some(true)`: required (has `required` attribute)\n"
        "- `Some(false)`: not required (no `required` attribute, nor `d-bind`, nor "
        "`d-required`)"},
};
constexpr auto kStaticNamedSlotNew =
    fields_signature("StaticNamedSlot.__new__()", kStaticNamedSlotFields);

constexpr std::tuple kTemplateFields{
    Field<&Template::elements>{"elements", "The elements in the template"},
    Field<&Template::comments>{
        .name = "comments",
        .doc = "All comments found in the template at any nesting level.",
        .none_is_empty = true},
    Field<&Template::used_variables>{
        "used_variables",
        "Context variables that this Template needs (used variables from all tags and "
        "expressions)"},
    Field<&Template::slots>{
        .name = "slots",
        .doc = "All slots defined by `<d-slot>` tags (with static names) found in the template "
               "(at any nesting level)",
        .none_is_empty = true},
};
constexpr auto kTemplateNew = fields_signature("Template.__new__()", kTemplateFields);

// --- TagRules -------------------------------------------------------------------------

using st::TagRules;

constexpr auto kTagRulesNew =
    signature("TagRules.__new__()", 0, "allowed_attrs", "required_attrs", "allowed_slots",
              "required_slots", "slot_data_fields");

PyResult<Ref> tag_rules_new(PyTypeObject* cls, const BoundArgs<5>& args) {
  TagRules rules;
  DRAVO_ASSIGN_OR_RETURN(rules.allowed_attrs,
                         args.get_or(0, or_none(to_alias_groups), std::nullopt));
  DRAVO_ASSIGN_OR_RETURN(rules.required_attrs,
                         args.get_or(1, to_alias_groups, std::vector<st::AliasGroup>()));
  DRAVO_ASSIGN_OR_RETURN(rules.allowed_slots,
                         args.get_or(2, or_none(to_string_vector), std::nullopt));
  DRAVO_ASSIGN_OR_RETURN(rules.required_slots,
                         args.get_or(3, to_string_vector, std::vector<std::string>()));
  DRAVO_ASSIGN_OR_RETURN(
      rules.slot_data_fields,
      args.get_or(4, to_slot_data_fields, std::map<std::string, std::vector<std::string>>()));
  return make_object(cls, std::move(rules));
}

PyGetSetDef tag_rules_getset[] = {
    field<TagRules, &TagRules::allowed_attrs>(
        "allowed_attrs",
        "Allowed attributes. List of lists where inner lists mean \"one of\" (mutually "
        "exclusive).\n"
        "- If `None`, any attributes allowed.\n"
        "- If `Some([])`, no attributes allowed.\n"
        "- If `Some([[\"d-name\", \"name\"]])`, the tag can have either \"d-name\" OR \"name\", "
        "but not both.\n"
        "- If `Some([[\"d-name\", \"name\"], [\"data\"]])`, the tag can have either \"d-name\" OR "
        "\"name\", but not both,\n"
        "  and can have \"data\" as well."),
    field<TagRules, &TagRules::required_attrs>(
        "required_attrs",
        "Required attributes. List of lists where inner lists mean \"one of\"\n"
        "(at least one from each inner list must be present).\n"
        "- If `[]`, no attributes required.\n"
        "- If `[[\"id\", \"d-id\"]]`, at least one of \"id\" or \"d-id\" must be present.\n"
        "- If `[[\"id\", \"d-id\"], [\"data\"]]`, one of \"id\" or \"d-id\" and also \"data\" "
        "must be present."),
    field<TagRules, &TagRules::allowed_slots>(
        "allowed_slots",
        "Allowed slot names (for `<d-fill>` tags).\n"
        "- If `None`, any slot names allowed.\n"
        "- If `Some([])`, no slots allowed (the component cannot have fills).\n"
        "- If `Some([\"default\", \"footer\"])`, only the \"default\" and \"footer\" slots are "
        "allowed."),
    field<TagRules, &TagRules::required_slots>(
        "required_slots",
        "Required slot names.\n"
        "- If `[]`, no slots required.\n"
        "- If `[\"default\"]`, the \"default\" slot must be filled, either by an explicit "
        "`<d-fill name=\"default\">` or by body content.\n"
        "- If `[\"default\", \"footer\"]`, both slots must be filled."),
    field<TagRules, &TagRules::slot_data_fields>(
        "slot_data_fields",
        "Statically known slot-data fields, keyed by slot name.\n"
        "- A missing slot key means its data shape is unknown and is not checked.\n"
        "- A present key with an empty list means the slot has a known empty shape.\n"
        "- Explicit fields in a direct `<d-fill data=\"{ ... }\">` binding must\n"
        "  belong to the effective statically named slot's list."),
    kEnd,
};

PyType_Slot tag_rules_slots[] = {
    {Py_tp_new, new_slot<kTagRulesNew, tag_rules_new>()},
    {Py_tp_getset, tag_rules_getset},
    {Py_tp_repr, repr_fn<TagRules>()},
    {0, nullptr},
};

// --- class type tables -------------------------------------------------------------

template <Record R>
ClassSpec record_class(const char* name, const char* doc, PyType_Slot* slots,
                       bool has_constructor) {
  return {.name = name,
          .doc = doc,
          .basicsize = sizeof(Instance<Storage<R>>),
          .dealloc = &dealloc_instance<Storage<R>>,
          .slots = slots,
          .has_constructor = has_constructor};
}

PyResult<Ref> names_tuple(std::initializer_list<const char*> names) {
  std::vector<Ref> items;
  for (const char* name : names) {
    DRAVO_ASSIGN_OR_RETURN(Ref item, py_str(name));
    items.push_back(std::move(item));
  }
  return py_tuple(items);
}

PyResult<Ref> class_ref(PyTypeObject* cls) { return Ref::borrow(reinterpret_cast<PyObject*>(cls)); }

const ClassSpec kParseDiagnostic = record_class<ParseDiagnostic>(
    "ParseDiagnostic",
    "Machine-readable details for one template parse failure.\n\n"
    "Indices are half-open UTF-8 byte offsets in the complete template source.\n"
    "Errors that the grammar reports at a single position have an empty range.\n"
    "Line and column values are 1-based, as in the grammar's rendered diagnostics.",
    parse_diagnostic_slots, false);

const ClassSpec kToken = record_class<Token>(
    "Token",
    "Token(content, start_index, end_index, line_col)\n--\n\n"
    "Represents a section in the template string.\n\n"
    "The section may represent anything from variable references, Python expressions,\n"
    "entire components or tags, plain text, or even comments.",
    value_class_slots<kTokenNew, token_new, Token>(token_getset), true);

const ClassSpec kComment = record_class<Comment>(
    "Comment",
    "Comment(token, value)\n--\n\n"
    "Represents a template comment like `{# ... #}` or `<!-- ... -->`\n\n"
    "- `{# ... #}` comments are NOT included in the output.\n"
    "- `<!-- ... -->` comments ARE included in the output, and treated as text.",
    fields_class_slots<Comment, kCommentFields, kCommentNew>(), true);

ClassSpec html_attr_kind_spec() {
  ClassSpec spec = record_class<HtmlAttrKind>(
      "HtmlAttrKind", "The kind of HTML attribute, determining how it should be processed",
      html_attr_kind_slots, false);
  spec.init_class_attributes = init_html_attr_kind_attributes;
  return spec;
}
const ClassSpec kHtmlAttrKind = html_attr_kind_spec();

const ClassSpec kFillDataField = record_class<FillDataField>(
    "FillDataField",
    "FillDataField(source, target)\n--\n\n"
    "One source-to-target field in a `<d-fill data=\"{ ... }\">` binding.",
    fields_class_slots<FillDataField, kFillDataFieldFields, kFillDataFieldNew>(),
    true);

const ClassSpec kFillDataPattern = record_class<FillDataPattern>(
    "FillDataPattern",
    "FillDataPattern(token, whole, fields, rest)\n--\n\n"
    "Parsed binding form for a `<d-fill>` `data` attribute.",
    fields_class_slots<FillDataPattern, kFillDataPatternFields, kFillDataPatternNew>(),
    true);

const ClassSpec kHtmlAttr = record_class<HtmlAttr>(
    "HtmlAttr",
    "HtmlAttr(token, key, value, inner_value, quote_char, kind, comments, used_variables, "
    "fill_data_pattern=None)\n--\n\n"
    "Represents an HTML attribute\n\n"
    "Attributes can be:\n"
    "- Key-value pairs: `key=\"value\"`, `key='value'`, `key=value`\n"
    "- Boolean attributes: `disabled` (no value)",
    fields_class_slots<HtmlAttr, kHtmlAttrFields, kHtmlAttrNew>(), true);

const ClassSpec kHtmlStartTag = record_class<HtmlStartTag>(
    "HtmlStartTag",
    "HtmlStartTag(token, name, attrs, is_self_closing, comments)\n--\n\n"
    "Represents an HTML tag (start tag, or self-closing tag)",
    fields_class_slots<HtmlStartTag, kHtmlStartTagFields, kHtmlStartTagNew>(),
    true);

const ClassSpec kHtmlEndTag = record_class<HtmlEndTag>(
    "HtmlEndTag",
    "HtmlEndTag(token, name, comments)\n--\n\n"
    "Represents an HTML end tag",
    fields_class_slots<HtmlEndTag, kHtmlEndTagFields, kHtmlEndTagNew>(),
    true);

const ClassSpec kExpr = record_class<Expr>(
    "Expr",
    "Expr(token, value, used_variables, comments)\n--\n\n"
    "Represents a template expression `{{ ... }}`",
    fields_class_slots<Expr, kExprFields, kExprNew>(),
    true);

const ClassSpec kText = record_class<Text>(
    "Text",
    "Text(token)\n--\n\n"
    "Represents plain text in a template",
    fields_class_slots<Text, kTextFields, kTextNew>(),
    true);

// A tagged union: a base class that holds the union and accepts subclasses,
// whose class attributes are the variant classes.
ClassSpec union_spec(ClassSpec spec, Status (*init)(PyTypeObject*)) {
  spec.subclassable = true;
  spec.fixed = true;
  spec.init_class_attributes = init;
  return spec;
}

// A variant class: a final subclass of its union's base, same storage.
template <Record Union>
ClassSpec variant_spec(const char* name, const char* doc, PyType_Slot* slots,
                       PyTypeObject* (*base)(), Status (*init)(PyTypeObject*)) {
  ClassSpec spec = record_class<Union>(name, doc, slots, true);
  spec.base = base;
  spec.fixed = true;
  spec.init_class_attributes = init;
  return spec;
}

Status init_node_attributes(PyTypeObject* cls) {
  DRAVO_TRY(set_class_attribute(cls, "WithBody", class_ref(node_with_body_type_object())));
  return set_class_attribute(cls, "SelfClosing", class_ref(node_self_closing_type_object()));
}

const ClassSpec kNode = union_spec(
    record_class<Node>("Node",
                       "Represents a node in the template tree (AST version)\n\n"
                       "A node can be:\n"
                       "- An HTML element: `<div>...</div>`, `<img/>`\n"
                       "- A component: `<d-MyComp>...</d-MyComp>`, `<d-img/>`",
                       node_slots, false),
    init_node_attributes);

Status init_node_with_body_attributes(PyTypeObject* cls) {
  return set_class_attribute(cls, "__match_args__",
                             names_tuple({"start_tag", "end_tag", "body", "used_variables",
                                          "introduced_variables", "comments", "contains_fills"}));
}
Status init_node_self_closing_attributes(PyTypeObject* cls) {
  return set_class_attribute(cls, "__match_args__",
                             names_tuple({"start_tag", "used_variables", "introduced_variables",
                                          "comments", "contains_fills"}));
}
Status init_payload_variant_attributes(PyTypeObject* cls) {
  return set_class_attribute(cls, "__match_args__", names_tuple({"_0"}));
}

const ClassSpec kNodeWithBody = variant_spec<Node>(
    "Node_WithBody",
    "Node_WithBody(start_tag, end_tag, body, used_variables, introduced_variables, comments, "
    "contains_fills)\n--\n\n",
    node_variant_slots<kNodeWithBodyFields, kNodeWithBodyNew>(), node_type_object, init_node_with_body_attributes);
const ClassSpec kNodeSelfClosing = variant_spec<Node>(
    "Node_SelfClosing",
    "Node_SelfClosing(start_tag, used_variables, introduced_variables, comments, "
    "contains_fills)\n--\n\n",
    node_variant_slots<kNodeSelfClosingFields, kNodeSelfClosingNew>(), node_type_object, init_node_self_closing_attributes);

Status init_template_element_attributes(PyTypeObject* cls) {
  DRAVO_TRY(set_class_attribute(cls, "Node", class_ref(template_element_node_type_object())));
  DRAVO_TRY(set_class_attribute(cls, "Expr", class_ref(template_element_expr_type_object())));
  return set_class_attribute(cls, "Text", class_ref(template_element_text_type_object()));
}

const ClassSpec kTemplateElement =
    union_spec(record_class<TemplateElement>("TemplateElement",
                                             "Represents a single element in a template",
                                             template_element_slots, false),
               init_template_element_attributes);

const ClassSpec kTemplateElementNode = variant_spec<TemplateElement>(
    "TemplateElement_Node", "TemplateElement_Node(_0)\n--\n\n",
    element_variant_slots<kTemplateElementNodeNew, Node>(), template_element_type_object,
    init_payload_variant_attributes);
const ClassSpec kTemplateElementExpr = variant_spec<TemplateElement>(
    "TemplateElement_Expr", "TemplateElement_Expr(_0)\n--\n\n",
    element_variant_slots<kTemplateElementExprNew, Expr>(), template_element_type_object,
    init_payload_variant_attributes);
const ClassSpec kTemplateElementText = variant_spec<TemplateElement>(
    "TemplateElement_Text", "TemplateElement_Text(_0)\n--\n\n",
    element_variant_slots<kTemplateElementTextNew, Text>(), template_element_type_object,
    init_payload_variant_attributes);

const ClassSpec kStaticNamedSlot = record_class<StaticNamedSlot>(
    "StaticNamedSlot",
    "StaticNamedSlot(token, required)\n--\n\n"
    "Represents a slot WITH KNOWN NAME, defined by a `<d-slot>` tag\n\n"
    "At runtime, this will be used to validate whether the slots defined in the template\n"
    "match the slots defined on the component.\n\n"
    "E.g. if we had Python component:\n"
    "```py\n"
    "class Table(Component):\n"
    "    class Slots:\n"
    "        foo: str\n"
    "        bar: str\n"
    "```\n\n"
    "And the template contained:\n\n"
    "```html\n"
    "<d-table>\n"
    "    <d-slot name=\"foo\">\n"
    "        ...\n"
    "    </d-slot>\n"
    "    <d-slot name=\"fee\">\n"
    "        ...\n"
    "    </d-slot>\n"
    "</d-table>\n"
    "```\n\n"
    "Then we can infer and raise as error that the component declared \"bar\",\n"
    "but \"bar\" is missing, and instead there's \"fee\".",
    fields_class_slots<StaticNamedSlot, kStaticNamedSlotFields, kStaticNamedSlotNew>(),
    true);

const ClassSpec kTemplate = record_class<Template>(
    "Template",
    "Template(elements, comments, used_variables, slots)\n--\n\n"
    "Represents a complete parsed template",
    fields_class_slots<Template, kTemplateFields, kTemplateNew>(), true);

const ClassSpec kTagRules = record_class<TagRules>(
    "TagRules",
    "TagRules(allowed_attrs=None, required_attrs=..., allowed_slots=None, required_slots=..., "
    "slot_data_fields=...)\n--\n\n"
    "Attribute validation rules for special tags\n\n"
    "Used to define custom attribute validation rules for user-defined tags.\n\n"
    "# Examples\n\n"
    "```python\n"
    "from dravo_core._native import template_parser\n"
    "\n"
    "rules = {\n"
    "    \"my-tag\": template_parser.TagRules(\n"
    "        allowed_attrs=[[\"id\", \"d-id\"]],\n"
    "        required_attrs=[[\"id\", \"d-id\"]],\n"
    "        allowed_slots=[\"default\"],\n"
    "        required_slots=[\"default\"],\n"
    "        slot_data_fields={},\n"
    "    ),\n"
    "}\n"
    "template_parser.parse_template('<my-tag id=\"test\"></my-tag>', user_rules=rules)\n"
    "```",
    tag_rules_slots, true);

ClassCell parse_diagnostic_cell, token_cell, comment_cell, html_attr_kind_cell,
    fill_data_field_cell, fill_data_pattern_cell, html_attr_cell, html_start_tag_cell,
    html_end_tag_cell, expr_cell, text_cell, node_cell, node_with_body_cell,
    node_self_closing_cell, template_element_cell, template_element_node_cell,
    template_element_expr_cell, template_element_text_cell, static_named_slot_cell,
    template_cell, tag_rules_cell;

}  // namespace

PyTypeObject* parse_diagnostic_type_object() { return parse_diagnostic_cell.get(kParseDiagnostic); }
PyTypeObject* token_type_object() { return token_cell.get(kToken); }
PyTypeObject* comment_type_object() { return comment_cell.get(kComment); }
PyTypeObject* html_attr_kind_type_object() { return html_attr_kind_cell.get(kHtmlAttrKind); }
PyTypeObject* fill_data_field_type_object() { return fill_data_field_cell.get(kFillDataField); }
PyTypeObject* fill_data_pattern_type_object() {
  return fill_data_pattern_cell.get(kFillDataPattern);
}
PyTypeObject* html_attr_type_object() { return html_attr_cell.get(kHtmlAttr); }
PyTypeObject* html_start_tag_type_object() { return html_start_tag_cell.get(kHtmlStartTag); }
PyTypeObject* html_end_tag_type_object() { return html_end_tag_cell.get(kHtmlEndTag); }
PyTypeObject* expr_type_object() { return expr_cell.get(kExpr); }
PyTypeObject* text_type_object() { return text_cell.get(kText); }
PyTypeObject* node_type_object() { return node_cell.get(kNode); }
// A variant class is created with its base: creating the base sets the
// variant classes as its class attributes, so the base comes first.
PyTypeObject* node_with_body_type_object() {
  node_type_object();
  return node_with_body_cell.get(kNodeWithBody);
}
PyTypeObject* node_self_closing_type_object() {
  node_type_object();
  return node_self_closing_cell.get(kNodeSelfClosing);
}
PyTypeObject* template_element_type_object() { return template_element_cell.get(kTemplateElement); }
PyTypeObject* template_element_node_type_object() {
  template_element_type_object();
  return template_element_node_cell.get(kTemplateElementNode);
}
PyTypeObject* template_element_expr_type_object() {
  template_element_type_object();
  return template_element_expr_cell.get(kTemplateElementExpr);
}
PyTypeObject* template_element_text_type_object() {
  template_element_type_object();
  return template_element_text_cell.get(kTemplateElementText);
}
PyTypeObject* static_named_slot_type_object() {
  return static_named_slot_cell.get(kStaticNamedSlot);
}
PyTypeObject* template_type_object() { return template_cell.get(kTemplate); }
PyTypeObject* tag_rules_type_object() { return tag_rules_cell.get(kTagRules); }

PyResult<Ref> wrap_template(st::Template record) {
  return make_object(template_type_object(), std::move(record));
}

PyResult<Ref> wrap_parse_diagnostic(st::ParseDiagnostic record) {
  return wrap(parse_diagnostic_type_object(), std::move(record));
}

PyResult<Ref> wrap_node(st::Node record) {
  PyTypeObject* cls = std::holds_alternative<st::Node::WithBody>(record.variant)
                          ? node_with_body_type_object()
                          : node_self_closing_type_object();
  return make_object(cls, std::move(record));
}

PyResult<Ref> wrap_template_element(st::TemplateElement record) {
  PyTypeObject* cls = template_element_class(record);
  return make_object(cls, std::move(record));
}

PyResult<st::Template> copy_template_record(PyObject* object) {
  DRAVO_ASSIGN_OR_RETURN(st::Template copy, to_record<st::Template>(object));
  // A body read out of a larger tree views that tree's bytes.
  if (!copy.text) st::own_text(copy);
  return copy;
}

PyResult<std::shared_ptr<const st::Template>> borrow_template_record(PyObject* object) {
  if (!PyObject_TypeCheck(object, template_type_object())) return fail(cast_error(object, "Template"));
  return record_of<Held<st::Template>>(object).shared_record();
}

PyResult<st::TagRules> copy_tag_rules_record(PyObject* object) {
  return to_record<st::TagRules>(object);
}

}  // namespace dravo::binding
