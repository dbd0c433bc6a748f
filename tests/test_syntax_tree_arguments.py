"""Constructor arguments that run Python code while they are converted.

A constructor copies records out of its arguments, and converting a later
argument (a sequence's ``__len__`` or ``__getitem__``, an ``__index__``) can
run Python code that drops an earlier argument, the item just read, or the
tree they were read from. Whatever that code does, the new object holds the
right content: the tests below check it field by field through ``repr``,
over every list parameter of every constructor, with each kind of sequence
that runs code.
"""
import gc

import pytest

from dravo_core._native import template_parser as tp
from test_hostile_arguments import hostile

SOURCE = hostile.SOURCE  # A tree with every kind of record.


# --- samples of every record, read out of one parsed tree ------------------------


def samples(tree):
    """A reader of each record kind, and lists of readers per item kind."""
    section = tree.elements[0]._0
    card = section.body.elements[0]._0
    fill = card.body.elements[0]._0
    img = section.body.elements[1]._0
    attr = fill.start_tag.attrs[0]
    pattern = attr.fill_data_pattern
    record = {
        tp.Expr: fill.body.elements[0]._0,
        tp.HtmlAttr: attr,
        tp.FillDataPattern: pattern,
        tp.HtmlStartTag: section.start_tag,
        tp.HtmlEndTag: section.end_tag,
        tp.Template: tree,
        tp.Node.WithBody: section,
        tp.Node.SelfClosing: img,
        tp.StaticNamedSlot: tree.slots[0],
    }
    items = {
        tp.Token: tree.used_variables + fill.introduced_variables,
        tp.Comment: tree.comments,
        tp.FillDataField: pattern.fields,
        tp.HtmlAttr: section.start_tag.attrs + img.start_tag.attrs,
        tp.TemplateElement: tree.elements + section.body.elements,
        tp.StaticNamedSlot: tree.slots,
    }
    return record, items


# Every list parameter, with the class of its items.
LIST_PARAMETERS = [
    (tp.Expr, "used_variables", tp.Token),
    (tp.Expr, "comments", tp.Comment),
    (tp.HtmlAttr, "comments", tp.Comment),
    (tp.HtmlAttr, "used_variables", tp.Token),
    (tp.FillDataPattern, "fields", tp.FillDataField),
    (tp.HtmlStartTag, "attrs", tp.HtmlAttr),
    (tp.HtmlStartTag, "comments", tp.Comment),
    (tp.HtmlEndTag, "comments", tp.Comment),
    (tp.Template, "elements", tp.TemplateElement),
    (tp.Template, "comments", tp.Comment),
    (tp.Template, "used_variables", tp.Token),
    (tp.Template, "slots", tp.StaticNamedSlot),
    (tp.Node.WithBody, "used_variables", tp.Token),
    (tp.Node.WithBody, "introduced_variables", tp.Token),
    (tp.Node.WithBody, "comments", tp.Comment),
    (tp.Node.SelfClosing, "used_variables", tp.Token),
    (tp.Node.SelfClosing, "introduced_variables", tp.Token),
    (tp.Node.SelfClosing, "comments", tp.Comment),
]


def parameters(cls):
    return [name.split("=")[0] for name in cls.__text_signature__.strip("()").split(", ")]


def arguments(cls, name, record, items):
    """The constructor's arguments read from `record`, with `name` given `items`."""
    sample = record[cls]
    values = {p: getattr(sample, p) for p in parameters(cls)}
    values[name] = items
    return values


def test_every_list_parameter_is_listed():
    listed = {(cls, name) for cls, name, _ in LIST_PARAMETERS}
    record, _ = samples(tp.parse_template(SOURCE))
    for cls, sample in record.items():
        for name in parameters(cls):
            if isinstance(getattr(sample, name), list):
                assert (cls, name) in listed, (cls, name)
    assert len(listed) == 18


# --- sequences that run code while they are read ---------------------------------


class Holder:
    """The only reference to a parsed tree, which a sequence drops mid-read."""

    def __init__(self):
        self.tree = tp.parse_template(SOURCE)
        self.lists = []  # Arguments read already, whose items would keep the tree.

    def drop(self):
        self.tree = None
        for items in self.lists:
            items.clear()
        gc.collect()
        # Churn the allocator, so that freed memory is handed out again.
        garbage = [tp.parse_template(SOURCE.replace("alpha", "x" * n)) for n in range(1, 4)]
        del garbage


def fresh_items(kind):
    """Items built on access: each is the only holder of its own tree."""
    return samples(tp.parse_template(SOURCE))[1][kind]


class Lazy:
    """Not a list: builds its items on access, and drops the tree on the way."""

    def __init__(self, holder, kind, count):
        self.holder, self.kind, self.count = holder, kind, count

    def __len__(self):
        self.holder.drop()
        return self.count

    def __getitem__(self, i):
        if i >= self.count:
            raise IndexError(i)
        self.holder.drop()
        return fresh_items(self.kind)[i]


class DropsOnRead:
    """Mixed into a list or tuple subclass: reading its length or an item
    drops the tree its items come from."""

    def __len__(self):
        self.holder.drop()
        return super().__len__()

    def __getitem__(self, i):
        self.holder.drop()
        return super().__getitem__(i)


class DroppingList(DropsOnRead, list):
    """Also lets go of each item it hands out."""

    def __init__(self, holder, items):
        super().__init__(items)
        self.holder = holder

    def __iter__(self):
        while list.__len__(self):
            self.holder.drop()
            yield self.pop(0)


class DroppingTuple(DropsOnRead, tuple):
    def __new__(cls, holder, items):
        made = super().__new__(cls, items)
        made.holder = holder
        return made


SEQUENCES = {
    "lazy": lambda holder, kind, items: Lazy(holder, kind, len(items)),
    "list subclass": lambda holder, kind, items: DroppingList(holder, items),
    "tuple subclass": lambda holder, kind, items: DroppingTuple(holder, items),
}


@pytest.mark.parametrize("sequence", sorted(SEQUENCES))
@pytest.mark.parametrize("cls,name,kind", LIST_PARAMETERS,
                         ids=[f"{c.__name__}.{n}" for c, n, _ in LIST_PARAMETERS])
def test_a_list_parameter_that_drops_the_tree_its_arguments_view(cls, name, kind, sequence):
    record, items = samples(tp.parse_template(SOURCE))
    expected = repr(cls(**arguments(cls, name, record, items[kind])))
    # Every other argument views a tree that the sequence drops mid-read.
    holder = Holder()
    record, items = samples(holder.tree)
    hostile = SEQUENCES[sequence](holder, kind, items[kind])
    values = arguments(cls, name, record, hostile)
    names = parameters(cls)
    holder.lists = [values[p] for p in names[:names.index(name)] if isinstance(values[p], list)]
    del record, items
    made = cls(**values)
    del values, hostile
    gc.collect()
    assert repr(made) == expected


# --- the two shapes the fault was found in ---------------------------------------


def test_items_built_on_access():
    class Lazy:
        def __len__(self):
            return 1

        def __getitem__(self, i):
            if i:
                raise IndexError(i)
            return tp.Token("a_longer_variable_name", 0, 22, (1, 1))

    e = tp.Expr(tp.Token("{{ x }}", 0, 7, (1, 1)), tp.Token("x", 3, 4, (1, 4)), Lazy(), [])
    assert e.used_variables[0].content == "a_longer_variable_name"


def test_a_sequence_that_drops_the_root_an_earlier_argument_views():
    held = {"root": tp.parse_template(
        "<p title='a title long enough to be on the heap'>{{ name }}</p>")}
    token = held["root"].elements[0]._0.start_tag.token

    class DropsTheRoot:
        def __len__(self):
            held["root"] = None
            gc.collect()
            return 0

        def __getitem__(self, i):
            raise IndexError(i)

    e = tp.Expr(token, token, DropsTheRoot(), [])
    assert e.token.content == "<p title='a title long enough to be on the heap'>"


def numpy_bool(value, run):
    """A numpy-like bool whose truth runs `run` first."""
    class Bool:
        def __bool__(self):
            run()
            return value

    Bool.__name__ = "bool_"
    Bool.__module__ = "numpy"
    return Bool()


@pytest.mark.parametrize("cls,name", [
    (tp.HtmlStartTag, "is_self_closing"),
    (tp.Node.WithBody, "contains_fills"),
    (tp.Node.SelfClosing, "contains_fills"),
    (tp.StaticNamedSlot, "required"),
])
def test_a_bool_that_drops_the_tree_earlier_arguments_view(cls, name):
    holder = Holder()
    record, _ = samples(holder.tree)
    values = {p: getattr(record[cls], p) for p in parameters(cls)}
    expected = repr(cls(**values))
    values[name] = numpy_bool(values[name], holder.drop)
    holder.lists = [value for value in values.values() if isinstance(value, list)]
    del record, _
    made = cls(**values)
    del values
    gc.collect()
    assert repr(made) == expected
