"""Loop clauses of d-for against CPython's own parse of the same generator.

For each clause, CPython's `ast` parses "(None for " + clause + "\\n)"; the
names bound by the `for` targets and the names the iterables and conditions
read (minus the names bound by the clauses before them, or by their own
clause for a condition) must be exactly the loop and used variables that
parse_template reports, with the same byte offsets, lines and columns.
"""
import ast

import pytest

from test_parse_template_helpers import first_node

PREFIX = "(None for "

CLAUSES = [
    "item in items",
    "x in range(3) for y in range(x) if x > y",
    "key, (a, *rest) in rows",
    "(a, b) in zip(left, right) if a != b if b",
    "i in data[start:stop:step]",
    "p in people if p.age >= limit and p.name not in banned",
    "row in table\n    for cell in row.cells\n    if cell.value is not None",
    "é in données",
    "k, v in mapping.items() for w in v if k and w or default",
    "n in (1, 2, 3) if n % mod == rest",
    "s in strings if f'{s!r:>{width}}' != other",
    "x in xs if (y := x) > threshold",
]


def char_column(text, byte_offset):
    line_start = text.rfind(b"\n", 0, byte_offset) + 1
    return len(text[line_start:byte_offset].decode()) + 1


def offset_of(lineno, col_offset, wrapped):
    """Byte offset in the clause of an ast (line, UTF-8 column) in the wrapped text."""
    lines = wrapped.split(b"\n")
    return sum(len(l) + 1 for l in lines[:lineno - 1]) + col_offset - len(PREFIX)


def record(clause, node):
    """(name, start, end, line, column) of a Name node, relative to the clause."""
    wrapped = (PREFIX + clause + "\n)").encode()
    start = offset_of(node.lineno, node.col_offset, wrapped)
    end = offset_of(node.end_lineno, node.end_col_offset, wrapped)
    text = clause.encode()
    line = text[:start].count(b"\n") + 1
    return (text[start:end].decode(), start, end, line, char_column(text, start))


def reads(clause, expr, bound):
    names = [n for n in ast.walk(expr) if isinstance(n, ast.Name) and isinstance(n.ctx, ast.Load)]
    names.sort(key=lambda n: (n.lineno, n.col_offset))
    return [record(clause, n) for n in names if n.id not in bound]


def expected(clause):
    generator = ast.parse(PREFIX + clause + "\n)", mode="eval").body
    loop, used, bound = [], [], set()
    for comp in generator.generators:
        targets = [n for n in ast.walk(comp.target) if isinstance(n, ast.Name)]
        targets.sort(key=lambda n: (n.lineno, n.col_offset))
        used += reads(clause, comp.iter, bound)
        bound |= {n.id for n in targets}
        for condition in comp.ifs:
            used += reads(clause, condition, bound)
        loop += [record(clause, n) for n in targets]
    return loop, used


def actual(clause):
    source = f'<d-for each="{clause}"></d-for>'
    offset = source.index(clause)
    node = first_node(source)

    def rel(t):
        line, column = t.line_col
        return (t.content, t.start_index - offset, t.end_index - offset, line,
                column - offset if line == 1 else column)

    return ([rel(t) for t in node.introduced_variables],
            [rel(t) for t in node.start_tag.attrs[0].used_variables])


@pytest.mark.parametrize("clause", CLAUSES)
def test_loop_clause_matches_cpython(clause):
    assert actual(clause) == expected(clause)
