"""format_template: whether a piece goes on one line.

A piece (a template expression, an attribute value holding Python, a loop
clause, fill data, a start tag) stays on one line when its one-line form fits
the width from where its broken lines would go: the indentation of the line it
stands on, plus its own nesting. The text around it on its line never counts.
A piece that breaks puts its lines there and lays its content out within the
width left there.

The placements are generated from a seed. `DRAVO_WIDTH_SEED` and
`DRAVO_WIDTH_CASES` run other or more of them, for example

    DRAVO_WIDTH_SEED=7 DRAVO_WIDTH_CASES=20000 pytest test_format_template_widths.py
"""

import os
import random
import re

import pytest

from dravo_core._native import template_formatter, template_parser

fmt = template_formatter.format_template

WIDTH = 100
SEED = int(os.environ.get("DRAVO_WIDTH_SEED", "52"))
CASES = int(os.environ.get("DRAVO_WIDTH_CASES", "400"))


def words(rng, length):
    """Text of `length` characters: short words and single spaces."""
    out = []
    while sum(map(len, out)) < length:
        out.append(rng.choice(["w", "and", "text", "more", "of", "the"]) + " ")
    return "".join(out)[:length]


def call(name, width):
    """A call `name(a0, a1, ...)` about `width` characters wide, with
    arguments short enough for a line of their own."""
    args = []
    while len(name) + 2 + len(", ".join(args + ["a%d" % len(args)])) <= width:
        args.append("a%d" % len(args))
    return name + "(" + ", ".join(args) + ")"


class Piece:
    """One generated piece: its source, its canonical one-line text, and how
    to find and check it in the output."""

    def __init__(self, kind, source, one_line, marker, frame=None):
        self.kind = kind
        self.source = source        # as written into the template
        self.one_line = one_line    # the formatted one-line form
        self.marker = marker        # a text that occurs once, where the piece starts
        self.frame = frame          # for values: (attribute one-line form)


def make_piece(rng, kind, width, m):
    """A piece of `kind` whose one-line form is about `width` wide."""
    if kind == "expression":
        expr = call("f%d" % m, max(width - 6, len("f%d()" % m)))
        return Piece(kind, "{{%s}}" % expr.replace(", ", ",  "), "{{ %s }}" % expr, "f%d(" % m)
    if kind == "block":
        # Written over lines by its author: it stays a block, its value on
        # one line when that fits two columns deeper than its line.
        expr = call("f%d" % m, max(width - 6, len("f%d()" % m)))
        return Piece(kind, "{{\n%s\n}}" % expr.replace(", ", ",  "), expr, "f%d(" % m)
    if kind == "tag":
        items = ['id="t%d"' % m]
        # Items no longer than 50 characters: only the width decides.
        while len("<a " + " ".join(items) + ">") < width:
            room = width - len("<a " + " ".join(items) + ">") - 1
            items.append('c%d="%s"' % (len(items), "v" * max(0, min(rng.randint(2, 40), room - 5))))
        tag = "<a " + " ".join(items) + ">"
        return Piece(kind, "<a  " + "  ".join(items) + ">x</a>", tag, 'id="t%d"' % m)
    if kind in ("value", "clause"):
        key = "d-title" if kind == "value" else "d-for"
        frame = len(key) + 3
        value = call("g%d" % m, max(width - frame, len("g%d()" % m)))
        if kind == "clause":
            value = "i%d in %s" % (m, call("g%d" % m, max(width - frame - len("i%d in " % m), 4)))
        attribute = '%s="%s"' % (key, value)
        return Piece(kind, '<span %s>x</span>' % attribute.replace(", ", ",   "), attribute,
                     "g%d(" % m)
    if kind == "fill":
        items = ["rq%dq" % m]
        while len("data={" + ", ".join(items) + '}"') + 1 < width:
            items.append("f%d" % len(items))
        attribute = 'data="{%s}"' % ", ".join(items)
        source = '<d-card><d-fill name="s" data="{ %s }">x</d-fill></d-card>' % " ,".join(items)
        return Piece(kind, source, attribute, "rq%dq" % m)
    raise AssertionError(kind)


KINDS = ["expression", "block", "tag", "value", "clause", "fill"]
PARENTS = ["block", "inline", "attribute"]


def place(parent, indent, before, piece, after, newline):
    line = " " * indent + before + piece + after
    if parent == "block":
        return "<div>" + newline + line + newline + "</div>"
    if parent == "inline":
        return "<div>" + newline + " " * indent + "<b>" + before + piece + after + "</b>" + newline + "</div>"
    # A template-valued attribute holding the piece.
    return ("<div>" + newline + " " * indent + before + "<i d-body='<>" + piece.replace("'", '"')
            + "</>'>i</i>" + after + newline + "</div>")


def generate(seed, count):
    rng = random.Random(seed)
    for n in range(count):
        kind = rng.choice(KINDS)
        parent = rng.choice(PARENTS)
        indent = rng.randint(0, 40)
        # Around the limit most of the time; short and very long pieces too.
        width = rng.choice([
            WIDTH - indent + rng.randint(-12, 12),
            rng.randint(12, 59),
            WIDTH - indent + rng.randint(13, 80),
        ])
        width = max(width, 12)
        before = words(rng, rng.randint(0, 300))
        after = words(rng, rng.randint(0, 200))
        if after and not after.startswith(" "):
            after = " " + after[1:]
        newline = rng.choice(["\n", "\r\n"])
        yield n, kind, parent, indent, width, before, after, newline


def line_of(text, position):
    """The line that holds `position`, its start and its indentation."""
    start = text.rfind("\n", 0, position) + 1
    end = text.find("\n", position)
    end = len(text) if end < 0 else end
    line = text[start:end].rstrip("\r")
    return line, start, len(line) - len(line.lstrip(" "))


def following_lines(text, position):
    """The lines after the one holding `position`."""
    end = text.find("\n", position)
    return [] if end < 0 else [line.rstrip("\r") for line in text[end + 1:].split("\n")]


def depth(line):
    return len(line) - len(line.lstrip(" "))


def check_piece(out, piece, parent, case):
    at = out.find(piece.marker)
    assert at >= 0, case
    assert out.find(piece.marker, at + 1) < 0, case
    # Where the piece's broken lines go: the indentation of its line, or for
    # an item of an attribute's template the template's own, two levels
    # deeper than the line of the tag that holds it (a fill is inside its
    # component, not an item).
    nested_in = None
    if parent == "attribute" and piece.kind != "fill":
        nested_in = line_of(out, out.rfind("<i", 0, at))[2] + 4
    if piece.kind in ("expression", "block"):
        opening = out.rfind("{{", 0, at)
        line, _, indent = line_of(out, opening)
        indent = indent if nested_in is None else nested_in
        fits = indent + len(piece.one_line) <= WIDTH
        if piece.kind == "block":
            lines = [text.rstrip("\r") for text in out.split("\n")]
            value_fits = indent + 2 + len(piece.one_line) <= WIDTH
            assert (" " * (indent + 2) + piece.one_line in lines) == value_fits, case
            fits = False
        if fits:
            assert out[opening:opening + len(piece.one_line)] == piece.one_line, case
            return
        assert out[opening + 2:opening + 3] in ("\r", "\n"), (case, line)
        rest = following_lines(out, opening)
        close = next(i for i, text in enumerate(rest) if text.lstrip(" ").startswith("}}"))
        assert depth(rest[close]) == indent, (case, rest[close])
        for content in rest[:close]:
            assert depth(content) >= indent + 2, (case, content)
            assert len(content) <= WIDTH, (case, content)
        return
    # A start tag (the piece itself or the host of a value).
    tag_start = out.rfind("<", 0, at)
    tag_line, _, tag_indent = line_of(out, tag_start)
    tag_indent = tag_indent if nested_in is None else nested_in
    if piece.kind == "tag":
        fits = tag_indent + len(piece.one_line) <= WIDTH
        if fits:
            assert out[tag_start:tag_start + len(piece.one_line)] == piece.one_line, case
        else:
            assert out[tag_start:].startswith(("<a\n", "<a\r\n")), (case, tag_line)
            rest = following_lines(out, tag_start)
            close = next(i for i, text in enumerate(rest) if text.lstrip(" ").startswith(">"))
            assert depth(rest[close]) == tag_indent, (case, rest[close])
            for item in rest[:close]:
                assert depth(item) == tag_indent + 2 and len(item) <= WIDTH, (case, item)
        return
    # A value: nested in its tag, two columns deeper than the tag's line.
    key = piece.one_line.split("=", 1)[0]
    attr_at = out.rfind(key + '="', 0, at)
    fits = tag_indent + 2 + len(piece.one_line) <= WIDTH
    if fits:
        assert out[attr_at:attr_at + len(piece.one_line)] == piece.one_line, case
        return
    value_line, _, value_indent = line_of(out, attr_at)
    assert value_indent == tag_indent + 2, (case, value_line)
    value_end = out.find('"', attr_at + len(key) + 2)
    inside = out[attr_at:value_end]
    assert "\n" in inside, (case, inside)
    lines = inside.split("\n")
    for content in lines[1:]:
        content = content.rstrip("\r")
        assert depth(content) >= tag_indent + 2, (case, content)
        assert len(content) <= WIDTH, (case, content)


def run_case(case):
    n, kind, parent, indent, width, before, after, newline = case
    piece = make_piece(random.Random(n), kind, width, n)
    source = place(parent, indent, before, piece.source, after, newline)
    template_parser.parse_template(source)
    out = fmt(source)
    assert fmt(out) == out, case
    # Line breaks are the document's; the text around the piece is kept.
    if newline == "\r\n":
        assert "\n" not in out.replace("\r\n", ""), case
    assert before.rstrip() in out and after.strip() in out, case
    check_piece(out, piece, parent, (case, out))
    return piece, out


def test_every_generated_placement():
    seen = {"fits": 0, "breaks": 0}
    for case in generate(SEED, CASES):
        piece, out = run_case(case)
        seen["fits" if piece.one_line in out else "breaks"] += 1
    # Both sides of the limit were reached.
    assert min(seen.values()) > CASES // 10, seen


# The issue's own examples: a short piece far along a long line of text.
LONG_TEXT = "w " * 41


@pytest.mark.parametrize("piece", [
    "{{ f(a) }}", "{{ a or b }}", "{{ row.name[0] }}",
    '<time d-datetime="post.published.isoformat()">x</time>',
    '<span class="comment">// Debugging support implementation -*- C++ -*-</span>',
    '<span d-for="item in items">x</span>',
    '<d-card><d-fill name="s" data="{a, b as c, **r}">x</d-fill></d-card>',
])
@pytest.mark.parametrize("shift", [0, 10, 40, 200])
def test_short_piece_far_along_a_line_stays_whole(piece, shift):
    for depth_of_line in (0, 3, 20):
        line = "<p>%s%s and more</p>" % (LONG_TEXT + "w " * shift, piece)
        source = "\n".join(["  " * i + "<div>" for i in range(depth_of_line)] + ["  " * depth_of_line + line]
                           + ["  " * i + "</div>" for i in reversed(range(depth_of_line))])
        out = fmt(source)
        assert out == source
        # Shortened text around it changes nothing about it either.
        shorter = source.replace("w " * 30, "", 1)
        assert fmt(shorter) == shorter


def test_broken_piece_lays_out_its_content_where_its_lines_go():
    # Too wide for its line's indentation wherever it stands, its value is
    # laid out within the width of its own lines, never within what is left
    # of the line it began on: a call that fits there stays one line, and a
    # wider one breaks within the width of those lines.
    fits_inside = "format_price(item.price, currency=the_current_currency, locale=the_current_locale, x=yzabcdefgh)"
    wider = fits_inside.replace("x=yz", "x=yz, tail=more")
    assert len(fits_inside) == 96
    for depth_of_line in (0, 1):
        for prefix in ("", "w " * 10, "w " * 45):
            pad = "  " * depth_of_line
            line = "<p>%s{{ %s }} and %s</p>" % (prefix, fits_inside, "x" * 20)
            source = "<div>\n" * depth_of_line + pad + line + "\n</div>" * depth_of_line
            out = fmt(source)
            assert "{{\n%s  %s\n%s}} and" % (pad, fits_inside, pad) in out, out
            assert fmt(out) == out
            out = fmt(source.replace(fits_inside, wider))
            assert "{{\n%s  format_price(\n%s    item.price,\n" % (pad, pad) in out, out
            lines = out.split("\n")
            assert max(map(len, lines[depth_of_line + 1:len(lines) - depth_of_line - 1])) <= WIDTH, out


# --- pages from outside ------------------------------------------------------

SHORT_PIECES = [
    "{{ user.name }}", "{{ f(a) }}", "{{ a or b }}", "{{ row.name[0] }}",
    "{{ items | length }}", "{{ price(item, currency=cur) }}",
    '<a href="/docs/page.html">', '<span class="comment">', '<a id="l00001" name="l00001">',
    '<time d-datetime="post.published.isoformat()">', '<b d-if="user.admin">',
    '<code class="language-python highlight">', '<img src="/img/logo.png" alt="">',
]


def page(rng, paragraphs, newline):
    """A documentation page: sections nested up to 14 deep, each paragraph
    one long line of text with short expressions and tags in it."""
    lines = ["<main>"]
    depth_now = 1
    used = []
    for _ in range(paragraphs):
        target = rng.randint(1, 14)
        while depth_now < target:
            lines.append("  " * depth_now + "<section>")
            depth_now += 1
        while depth_now > target:
            depth_now -= 1
            lines.append("  " * depth_now + "</section>")
        parts = []
        for _ in range(rng.randint(3, 40)):
            parts.append(words(rng, rng.randint(5, 80)))
            piece = rng.choice(SHORT_PIECES)
            used.append(piece)
            closing = "</%s>" % re.match(r"<(\w+)", piece).group(1) if piece.startswith("<") else ""
            if piece.startswith("<img"):
                closing = ""
            parts.append(piece + ("x" + closing if closing else ""))
        lines.append("  " * depth_now + "<p>" + " ".join(parts) + "</p>")
        if rng.random() < 0.3:
            # A code listing: a line of source per line, its tokens in spans.
            lines.append("  " * depth_now + '<div class="fragment">')
            for n in range(1, rng.randint(2, 12)):
                anchor = '<a id="l%05d" name="l%05d"></a>' % (n, n)
                code = words(rng, rng.randint(10, 70))
                lines.append("  " * (depth_now + 1) + '<div class="line">%s<span class="lineno">%5d</span>'
                             '<span class="comment">// %s</span></div>' % (anchor, n, code))
            used.extend(['<div class="line">', '<span class="lineno">', '<span class="comment">'])
            lines.append("  " * depth_now + "</div>")
    while depth_now > 0:
        depth_now -= 1
        lines.append("  " * depth_now + ("</section>" if depth_now else "</main>"))
    return newline.join(lines) + newline, used


@pytest.mark.parametrize("seed", range(4))
def test_pages_keep_every_short_piece_whole(seed):
    rng = random.Random(seed)
    source, used = page(rng, 60, rng.choice(["\n", "\r\n"]))
    out = fmt(source)
    assert fmt(out) == out
    # No piece whose one-line form is under 60 characters breaks: every one
    # of them is still in the output as written, and the page is unchanged.
    assert all(len(piece) < 60 for piece in used)
    for piece in set(used):
        assert out.count(piece) == source.count(piece), piece
    assert out == source
