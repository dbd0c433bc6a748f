"""Both HTML functions against html5lib's tokenizer, as a browser reads HTML.

For every input, the output read by html5lib must be the input read by
html5lib plus exactly the added attributes, each with an empty value, on the
tags where they belong (every tag for `all_attributes`, tags at depth 0 for
`root_attributes`): the author's values, the tags' extent and the page's text
stay as they were. The bodies of script, style, textarea and title are switched
to raw text and end at the first end tag of their name, as both functions read
them, also after a self-closed `<script/>`.

What the rewrite of transform_html changes by design is taken out of both
readings: a byte-order mark at the start is dropped, end tags of void elements
are dropped, and a void start tag is written self-closed.

Other readings differ from html5lib's and the inputs avoid them: a comment
ends only at "-->" (HTML also ends `<!-->` and `<!--->` at their ">", and
reads `--!>` as an end), "<?" runs to "?>" in transform_html (HTML: to the
first ">"), CDATA sections run to "]]>" (HTML: a comment to the first ">"), and
script bodies end at the first `</script` whatever `<!--` came before.
"""

import os
import random

import pytest

from dravo_core._native import html_transform

from tooling import missing

transform_html = html_transform.transform_html
mark_html = html_transform.mark_html

ROOT = ["zr"]
ALL = ["zs", "zt"]
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
        "source", "track", "wbr"}
RAW = {"script": "rawtext", "style": "rawtext", "textarea": "rcdata", "title": "rcdata"}


def tokenizer_module():
    try:
        from html5lib import _tokenizer, constants
    except ImportError:
        missing("html5lib is the reference reading of HTML (pip install html5lib==1.1)")
    return _tokenizer, constants


def read(html):
    """The tokens html5lib reads in `html`, comparable across a rewrite."""
    _tokenizer, constants = tokenizer_module()
    types = constants.tokenTypes
    if html.startswith("\ufeff"):
        html = html[1:]
    tokenizer = _tokenizer.HTMLTokenizer(html)
    tokens = []
    for token in tokenizer:
        kind = token["type"]
        if kind in (types["Characters"], types["SpaceCharacters"]):
            if tokens and tokens[-1][0] == "text":
                tokens[-1] = ("text", tokens[-1][1] + token["data"])
            else:
                tokens.append(("text", token["data"]))
        elif kind == types["StartTag"]:
            name = token["name"]
            # HTML ignores the "/" of `<script/>` as of `<div/>`, but the
            # functions count only the former as open: its body is raw text
            # and its end tag closes it. (The inputs hold no svg or math,
            # where "/>" would close it.)
            closed = token["selfClosing"] and name not in VOID and name not in RAW
            tokens.append(("start", name, list(token["data"].items()), closed))
            if name in RAW:
                tokenizer.state = getattr(tokenizer, RAW[name] + "State")
        elif kind == types["EndTag"]:
            if token["name"] not in VOID:
                tokens.append(("end", token["name"]))
        elif kind == types["Comment"]:
            tokens.append(("comment", token["data"]))
        elif kind == types["Doctype"]:
            tokens.append(("doctype", token["name"], token["publicId"], token["systemId"],
                           token["correct"]))
    return tokens


def with_added(tokens, root_names, all_names):
    """`tokens` with the names added where the functions add them: a tag is
    at depth 0 when every element opened before it (not void, not
    self-closed) has been closed; an end tag closes one, at most down to 0."""
    depth = 0
    out = []
    for token in tokens:
        if token[0] == "start":
            names = (root_names if depth == 0 else []) + all_names
            out.append(("start", token[1], token[2] + [(n, "") for n in names], token[3]))
            if token[1] not in VOID and not token[3]:
                depth += 1
        else:
            if token[0] == "end":
                depth = max(0, depth - 1)
            out.append(token)
    return out


def marked(html):
    segments, placeholders = mark_html(html, ROOT, "data-ph")
    return segments[0] + "".join(p[1] + s for p, s in zip(placeholders, segments[1:]))


def check(html):
    """Compares both functions on `html`; returns whether transform_html
    accepted it (it refuses unmatched end tags and unclosed constructs)."""
    expected_mark = with_added(read(html), ROOT, [])
    assert read(marked(html)) == expected_mark, html
    try:
        out, _ = transform_html(html, ROOT, ALL)
    except ValueError:
        return False
    assert read(out) == with_added(read(html), ROOT, ALL), html
    return True


# Inputs picked by hand: the issue's, and one of each family below.
HAND_PICKED = [
    "<img src=/a/b/>",
    "<a href=/docs/>Docs</a>",
    "<a href=/>x</a>",
    '<p><a href=https://www.example.org/download/>get</a> <img alt="" src=/i.png/></p>',
    "<a a=>x</a>",
    "<a a= >x</a>",
    "<a a=\t>x</a><a a=\n>x</a><a a=\f>x</a><a a=\r>x</a>",
    "<input value=>",
    "<input value= \n>",
    "a< /b>c",
    "1 < 2 > 0",
    "<>",
    "a < b",
    "x <",
    "<1>",
    "<=> <-> <<p>> <é",
    "</ b>",
    "<div></>x</div>",
    '<a b"c=x>y">',
    "<a b=x'y>z'",
    '<a ="x>y">',
    "<a title='a>b' x=\"'\">t</a>",
    "<script>if (a<b && c>d) go('</p>')</script><p>",
    "<textarea><p a=>x</textarea  ><p>",
    "<title>a &amp; <b></TITLE><b>",
    "<style>p{}</style/><p>",
    "<script/><p>x</p>",
    "<br/><br /><br\f><hr/ ><p/>",
    "\ufeff<p>x</p>",
    "<!DOCTYPE html><!-- <p> --><p>x</p>",
    "<div><br></br></div>",
    "<p>a &amp; b & c &#60; &lt</p>",
]


@pytest.mark.parametrize("html", HAND_PICKED)
def test_hand_picked_inputs_read_as_before_plus_the_added_attributes(html):
    check(html)


SPACES = [" ", "\t", "\n", "\f", "\r"]
TAGS = ["a", "p", "div", "span", "li", "img", "br", "input", "hr", "x-y", "P", "IMG", "Br"]
ATTRIBUTES = ["href", "src", "a", "b", "value", "x-y", "class", "HREF"]
# Every class of byte that can follow a "<" which starts no tag.
AFTER_LT = SPACES + list("0123456789=<>&\"'`-.,;:()[]{}*+@#$%^_~|\\") + [
    "é", "\u00a0", "\u4e2d", "/ ", "/>", "/1", "/\t", ""]


def generate_value(rng):
    family = rng.randrange(7)
    if family == 0:  # unquoted, ending in "/"
        return "=" + rng.choice(["/", "//", "/a/b/", "x/", "https://e.org/d/", "a/b/c/"])
    if family == 1:  # empty and unquoted: only whitespace or ">" follows
        return rng.choice(["", " ", "  "]) + "=" + rng.choice(["", *SPACES])
    if family == 2:
        return '="' + rng.choice(["", "x", "a>b", "'", "/", "a b"]) + '"'
    if family == 3:
        return "='" + rng.choice(["", "x", "a>b", '"', "/>"]) + "'"
    if family == 4:  # unquoted with bytes HTML keeps in the value
        return "=" + rng.choice(['x"y', "a'b", "a=b", "a<b", "a`b", "1", "&amp;", "é"])
    if family == 5:
        return rng.choice(SPACES) + "=" + rng.choice(SPACES) + "v"
    return ""  # a bare name


def generate_tag(rng, name):
    text = "<" + name
    for _ in range(rng.randrange(4)):
        text += rng.choice(SPACES) if rng.random() < 0.9 else "/"
        text += rng.choice(ATTRIBUTES) + generate_value(rng)
    ending = rng.choice([">", ">", "/>", " />", " >", "\n>", "/ >"])
    return text + ending, ending.endswith("/>")


def generate_text(rng):
    family = rng.randrange(5)
    if family == 0:
        return "<" + rng.choice(AFTER_LT) + rng.choice(["", "x", " y>", "b>c", "2 > 0"])
    if family == 1:
        return rng.choice(["&amp;", "& b", "&lt", "&#60;", "é"])
    if family == 2:
        return "<!-- " + rng.choice(["", "<p>", "a > b"]) + " -->"
    return rng.choice(["x", " ", "text", "\n", "a b", ">"])


def generate_fragment(rng):
    """A fragment of tags, end tags that close them, text, and raw-text
    elements, with the families of values and stray "<" above."""
    html = ""
    open_names = []
    for _ in range(rng.randrange(1, 12)):
        roll = rng.random()
        if roll < 0.35:
            name = rng.choice(TAGS)
            tag, self_closed = generate_tag(rng, name)
            html += tag
            if not self_closed and name.lower() not in VOID:
                open_names.append(name)
        elif roll < 0.5 and open_names:
            html += "</" + open_names.pop() + rng.choice([">", " >", "\n>"])
        elif roll < 0.58:
            name = rng.choice(list(RAW))
            tag, self_closed = generate_tag(rng, rng.choice([name, name.upper()]))
            html += tag
            if not self_closed:
                html += rng.choice(["", "a<b", "</p>", "<" + name + ">", "</" + name + "x>"])
                html += "</" + rng.choice([name, name.upper()]) + rng.choice([">", " >", "/>"])
        else:
            html += generate_text(rng)
    while open_names and rng.random() < 0.7:
        html += "</" + open_names.pop() + ">"
    return html


def test_generated_fragments_read_as_before_plus_the_added_attributes():
    rng = random.Random(57)
    count = int(os.environ.get("DRAVO_HTML_DIFFERENTIAL_CASES", "3000"))
    accepted = sum(check(generate_fragment(rng)) for _ in range(count))
    # transform_html refuses only what it must (unclosed constructs at the
    # end); most fragments are compared for both functions.
    assert accepted > count * 0.8
