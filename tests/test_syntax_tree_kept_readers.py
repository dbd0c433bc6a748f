"""What the objects kept from a tree hold once its root goes, in bytes.

Readers left when the root goes share the tree while they reach more than half
of it, and otherwise take copies: one per part at the top (a part that several
readers read, or that lies inside another reader's part, counts once). The
heap is read as tests/test_memory_growth.py reads it (glibc's mallinfo2 in the
Release module, AddressSanitizer's own counter in the sanitized one); the
seeded generator of fuzz/kept_readers.py, which `make fuzz-long` runs long,
checks the bound over trees and reader sets of every shape, and that each copy
holds the text it reaches once, for parts of every class.
"""
import gc
import importlib.util
import pathlib
import sys

import pytest

from dravo_core._native import template_parser as tp
from test_memory_growth import HEAP_BYTES
from test_syntax_tree_sharing import RECORDS, held_per_call
from tooling import beyond_setup

_PATH = pathlib.Path(__file__).resolve().parent.parent / "fuzz" / "kept_readers.py"
_SPEC = importlib.util.spec_from_file_location("kept_readers", _PATH)
kept_readers = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(kept_readers)


@pytest.fixture
def heap_reader():
    if HEAP_BYTES is None:
        beyond_setup("no reader of the C heap (glibc's mallinfo2 or AddressSanitizer's counter)")


TEXT = "x" * (96 * 1024)
VARIABLES_THEN_TEXT = "".join("{{ v%d }}" % i for i in range(10)) + TEXT
LONG_CALL = "{{ f(" + ", ".join("v%d" % i for i in range(5000)) + ") }}"
PAGE = "".join('<div class="c%d"><p>{{ a%d }}</p></div>' % (i, i) for i in range(3000)) + TEXT


def used_variables_of_a_long_text():
    return tp.parse_template(VARIABLES_THEN_TEXT).used_variables


def two_tokens_of_a_long_call():
    return tp.parse_template(LONG_CALL).elements[0]._0.used_variables[:2]


def a_token_of_a_constructed_expression():
    parsed = tp.parse_template(LONG_CALL).elements[0]._0
    built = tp.Expr(parsed.token, parsed.value, parsed.used_variables, parsed.comments)
    del parsed
    return built.used_variables[1]


def a_token_kept_alone():
    return tp.parse_template(VARIABLES_THEN_TEXT).elements[0]._0.value


# (what is kept, bytes it may hold at most): a few hundred bytes per token.
SMALL_READERS = [
    (used_variables_of_a_long_text, 10 * 1024),
    (two_tokens_of_a_long_call, 4 * 1024),
    (a_token_of_a_constructed_expression, 1024),
    (a_token_kept_alone, 1024),
]


@pytest.mark.usefixtures("heap_reader")
@pytest.mark.parametrize("make, limit", SMALL_READERS, ids=lambda v: getattr(v, "__name__", ""))
def test_a_few_tokens_kept_from_a_large_tree_hold_a_few_tokens(make, limit):
    # Averaged over many calls: glibc's count of the heap in use moves by a
    # few kilobytes with what the worker freed before, far more than a token.
    held, kept = held_per_call(make, 40)
    assert held < limit, held
    fresh = make()
    assert all(repr(k) == repr(fresh) for k in kept)


def heap_bytes_of_objects(count, size):
    """Heap bytes that `count` Python objects of `size` bytes each (as
    sys.getsizeof gives them), held in a list, take in this process.

    With PYTHONMALLOC=malloc the heap holds every object; with pymalloc, which
    carves small objects out of arenas of its own, only the list's room.
    """
    gc.collect()
    before = HEAP_BYTES()
    objects = [bytes(size - sys.getsizeof(b"")) for _ in range(count)]
    held = HEAP_BYTES() - before
    del objects
    return held


def test_readers_of_one_part_share_one_copy():
    tp.parse_template(PAGE)
    gc.collect()
    before = HEAP_BYTES() if HEAP_BYTES else 0
    tree = tp.parse_template(PAGE)
    readers = [tree.elements[-1] for _ in range(400)]
    del tree
    gc.collect()
    if HEAP_BYTES:
        one_copy = len(TEXT)
        # The readers' own objects weigh what any Python object of their size
        # does, which depends on the allocator; the native bytes are the rest.
        objects = heap_bytes_of_objects(len(readers), sys.getsizeof(readers[0]))
        # The tree went; what is left is one copy of the text element.
        held = HEAP_BYTES() - before - objects
        assert held < 2 * one_copy + 400 * 64, (held, objects)
        after = HEAP_BYTES()
        del readers[1:]
        gc.collect()
        # 399 readers go and the one copy stays with the last; were each
        # holding a copy of its own, 399 copies of the text would go here.
        freed = after - HEAP_BYTES() - heap_bytes_of_objects(399, sys.getsizeof(readers[0]))
        assert freed < one_copy // 4, freed
    assert readers[0]._0.token.content == TEXT


def test_readers_of_one_part_read_through_others_share_one_copy():
    # The same element read again from a reader that shares the tree: when
    # that reader goes, the reads count once and take one copy.
    tree = tp.parse_template("<main>" + PAGE + "</main>")
    main = tree.elements[0]._0
    del tree
    gc.collect()
    readers = [main.body.elements[-1] for _ in range(200)]
    gc.collect()
    before = HEAP_BYTES() if HEAP_BYTES else 0
    del main
    gc.collect()
    if HEAP_BYTES:
        assert HEAP_BYTES() < before - len(PAGE), (HEAP_BYTES() - before)
    assert {reader._0.token.content for reader in readers} == {TEXT}


def test_dropping_the_root_then_many_readers_in_any_order():
    # A tree with readers of many parts, some inside others: every order of
    # going leaves each reader reading what a fresh tree reads.
    import random
    rng = random.Random(54)
    source = '<ul>' + "".join(f'<li id="i{i}">{{{{ v{i} }}}}</li>' for i in range(200)) + "</ul>"
    for _ in range(5):
        tree = tp.parse_template(source)
        items = tree.elements[0]._0.body.elements
        readers = ([rng.choice(items) for _ in range(100)] +
                   [rng.choice(items)._0.start_tag for _ in range(100)] +
                   [tree.elements[0]._0.body for _ in range(rng.randint(0, 3))])
        fresh = tp.parse_template(source)
        expected = [repr(r) for r in readers]
        del tree, items
        order = list(range(len(readers)))
        rng.shuffle(order)
        for step, index in enumerate(order):
            readers[index] = None
            if step % 37 == 0:
                gc.collect()
                assert [repr(r) for r in readers if r is not None] == \
                    [e for r, e in zip(readers, expected) if r is not None]
        del fresh


@pytest.mark.parametrize("seed", [1, 2, 3, 54])
def test_seeded_trees_and_reader_sets(seed):
    assert kept_readers.run(seed, cases=6) == 6


def test_a_copy_holds_its_records_and_its_text_once():
    # Parts of every class of the tree, from generated templates whose texts
    # are mostly near powers of two, kept alone or passed to their
    # constructor: each copy holds its records and the text it reaches, which
    # a copy grown by appends can hold twice over (fuzz/kept_readers.py).
    checked = kept_readers.run_copies(1, cases=16)
    classes = {cls.__name__ for cls in RECORDS - {tp.Node.WithBody, tp.Node.SelfClosing}}
    classes |= {"Node_WithBody", "Node_SelfClosing", "TemplateElement_Node",
                "TemplateElement_Expr", "TemplateElement_Text"}
    assert set(checked) == classes, sorted(checked)


# A text of 96 KiB, or of 128 KiB among expressions, in a part kept alone
# (the path is within the padded template's first body): the copy holds it
# once, whether the text comes first, between or last.
TEXT_128 = "y" * (128 * 1024)
DIV = "<div>" + TEXT + "</div>"
BODY = ("elements", 0, "_0", "body")
ONE_TEXT_COPIES = [
    (DIV, ("elements", 0), len(TEXT)),
    (DIV, ("elements", 0, "_0"), len(TEXT)),
    (DIV, BODY + ("elements", 0), len(TEXT)),
    ("<section>" + TEXT_128 + "{{ a }}{{ b }}</section>", BODY, len(TEXT_128)),
    ("<section>{{ a }}" + TEXT_128 + "{{ b }}</section>", BODY, len(TEXT_128)),
    ("<section>{{ a }}{{ b }}" + TEXT_128 + "</section>", BODY, len(TEXT_128)),
]


@pytest.mark.usefixtures("heap_reader")
@pytest.mark.parametrize("source, path, text", ONE_TEXT_COPIES)
def test_a_long_text_kept_alone_is_held_once(source, path, text):
    padded = kept_readers.with_padding(source)
    held = kept_readers.held_alone(padded, BODY + path, construct=False)
    assert text <= held < text + 4 * 1024, held


@pytest.mark.usefixtures("heap_reader")
@pytest.mark.parametrize("depth, reads", [(200, 20), (40, 100)])
def test_a_copy_of_nested_reads_holds_no_more_than_its_tree(depth, reads):
    # Every level of the nest repeats the reads below it. The tree refers to
    # the reads' tokens from each level; a copy that copied the tokens into
    # every level would hold about twice the tree.
    source = "<div>" * depth + "".join("{{ v%d }}" % i for i in range(reads)) + "</div>" * depth
    tree, _ = held_per_call(lambda: tp.parse_template(source), 4)
    padded = kept_readers.with_padding(source, records=1 << 20)
    copy = kept_readers.held_alone(padded, BODY + ("elements", 0), construct=False)
    assert copy < tree, (copy, tree)
