"""Raw-text bodies after self-closed `<script/>`, `<style/>`, `<textarea/>`
and `<title/>`, against html5lib's tree builder, as a browser reads HTML.

A browser ignores the "/" of these four tags in HTML content: the body after
them is raw text up to their end tag, so no attribute may be added inside it.
In svg and math (foreign content) "/>" closes them, and what follows is markup
whose elements get their attributes. html5lib builds the tree a browser
builds, foreign content and integration points included; for every generated
fragment the tree of each function's output, less the added attributes, must
be the tree of the input: a name written into a script's code or a form
field's text would show there as text.
"""

import os
import random
import re

import pytest

from dravo_core._native import html_transform

from tooling import missing

transform_html = html_transform.transform_html
mark_html = html_transform.mark_html

ROOT = ["zr"]
ALL = ["zs", "zt"]
ADDED = set(ROOT + ALL)
RAW_NAMES = ["script", "style", "textarea", "title"]


def parse_fragment(html):
    try:
        import html5lib
    except ImportError:
        missing("html5lib is the reference reading of HTML (pip install html5lib==1.1)")
    return html5lib.parseFragment(html, container="div", treebuilder="etree",
                                  namespaceHTMLElements=False)


def shape(element, added_seen):
    """The element's tree as tuples, without the added attributes; notes in
    `added_seen` whether each element carried the names of ALL."""
    attributes = sorted((k, v) for k, v in element.attrib.items() if k not in ADDED)
    added_seen.append(all(name in element.attrib for name in ALL))
    return (element.tag, attributes, element.text or "",
            [shape(child, added_seen) for child in element], element.tail or "")


def tree(html):
    added_seen = []
    fragment = parse_fragment(html)
    children = [shape(child, added_seen) for child in fragment]
    return (fragment.text or "", children), added_seen


def marked(html):
    segments, placeholders = mark_html(html, ROOT, "data-ph")
    return segments[0] + "".join(p[1] + s for p, s in zip(placeholders, segments[1:]))


def vary_case(rng, name):
    return rng.choice([name, name, name.upper(), name.capitalize(),
                       "".join(rng.choice([c, c.upper()]) for c in name)])


class Fragment:
    """A generated fragment: raw-text elements in HTML content, in svg and
    math and in their integration points, nested in other elements.

    A fragment is regular when it nests cleanly. In one that does not (an
    end tag in svg or math that closes nothing there, a body in svg or math
    whose markup breaks out of it), the functions may take HTML content
    where a browser is still in svg or math, the side on which nothing is
    written into text: for those only the tree is compared, and an element
    may lack its attributes."""

    # (open, close, content inside): HTML, svg or math.
    WRAPPERS = {
        "html": [("<div>", "</div>", "html"), ("<span class=a>", "</span>", "html"),
                 ("<section><b>", "</b></section>", "html"), ("<svg>", "</svg>", "svg"),
                 ("<SVG viewBox='0 0 1 1'>", "</SVG>", "svg"), ("<math>", "</math>", "math")],
        "svg": [("<g>", "</g>", "svg"), ("<foreignObject>", "</foreignObject>", "html"),
                ("<desc>", "</desc>", "html"), ("<a href=x>", "</a>", "svg")],
        "math": [("<mrow>", "</mrow>", "math"), ("<mi>", "</mi>", "html"),
                 ("<mtext>", "</mtext>", "html"),
                 ('<annotation-xml encoding="text/html">', "</annotation-xml>", "html")],
    }
    BODIES = ["", "x", "<p>", "<p>a</p>", "</scriptx>", "</p>", "a<b", "<i>draft</i>",
              'document.write("<p>")', '<template data-ph="1"></template>', "&amp; &lt;",
              "</style >", "</titles>", "<svg><script/>", "<textarea/>x"]

    def __init__(self, rng):
        self.rng = rng
        self.exact_end_names = True  # every end tag repeats its start tag's bytes
        self.regular = True          # the fragment nests as a browser reads it
        self.ended = False           # a raw-text body runs to the end of input
        self.html = self.children("html", 0)

    def raw_tag(self, name, content):
        """The start tag and whether it is self-closing."""
        rng = self.rng
        text = "<" + name
        attribute = ""
        for _ in range(rng.randrange(3)):
            attribute = rng.choice([
                'id="x"', "id='a>b'", "href=a.js", "src=x", "async", 'type="module"'])
            text += rng.choice([" ", "\t", "\n", "\f"]) + attribute
        if rng.random() < 0.2:
            return text + ">", False
        space = rng.choice(["", " ", "\t", "\n", "\f", "  "])
        # An unquoted value keeps a "/" right after it: no "/>" ends the tag.
        unquoted = "=" in attribute and attribute[-1] not in "\"'"
        return text + space + "/>", bool(space) or not unquoted

    def raw_element(self, content):
        rng = self.rng
        name = rng.choice(RAW_NAMES)
        written = vary_case(rng, name)
        tag, self_closing = self.raw_tag(written, content)
        if content != "html" and self_closing:
            return tag  # closed by its "/>": what follows is markup
        # A body holds no end tag of its own element. In svg and math `</p>`
        # ends foreign content in browsers, but not in html5lib 1.1.
        body = rng.choice([b for b in self.BODIES
                           if not re.search("</" + name + "[\\s/>]", b, re.IGNORECASE)
                           and (content == "html" or b != "</p>")])
        if content != "html" and re.search("<[a-zA-Z/]", body):
            # In foreign content the body is markup: its HTML breaks out of
            # svg or math, and its end tags close nothing open there.
            self.regular = False
        if rng.random() < 0.08:
            self.ended = True
            return tag + body
        end_name = vary_case(rng, name)
        close = rng.choice([">", " >", "\n>", "/>"])
        # The reader takes a "/" after an end tag's name for part of it.
        self.exact_end_names &= end_name == written and close != "/>"
        return tag + body + "</" + end_name + close

    def children(self, content, depth):
        rng = self.rng
        out = ""
        for _ in range(rng.randrange(1, 5)):
            if self.ended:
                break
            roll = rng.random()
            if roll < 0.4:
                out += self.raw_element(content)
            elif roll < 0.6 and depth < 3:
                start, end, inside = rng.choice(self.WRAPPERS[content])
                out += start + self.children(inside, depth + 1)
                if not self.ended:
                    out += end
            elif roll < 0.75:
                out += rng.choice(["text", " ", "a &amp; b", "1 < 2"])
            elif content == "html":
                element = rng.choice(["<i>x</i>", "<br>", "<img src=a/>", "<p>y</p>",
                                      '<template data-ph="t"></template>'])
                # The reader remembers a void start tag as open.
                self.exact_end_names &= element not in ("<br>", "<img src=a/>")
                out += element
            elif roll < 0.95:
                out += rng.choice(["<circle/>", "<path d='M0'/>", "<g></g>", "<rect />"])
            else:
                # An end tag that closes nothing in svg or math.
                out += rng.choice(["</g>", "</x>", "</div>", "</span>", "</b>", "</my-card>"])
                self.regular = False
        return out


def check(html, regular):
    expected, _ = tree(html)
    assert tree(marked(html))[0] == expected, html
    try:
        out, _ = transform_html(html, ROOT, ALL)
    except ValueError:
        # The reader refuses an end tag when nothing is open.
        assert not regular, html
        return
    got, added_seen = tree(out)
    assert got == expected, html
    if regular:
        # Nothing lost either: where the fragment nests as a browser reads
        # it, every element the browser builds got the attributes.
        assert all(added_seen), (html, out)


@pytest.mark.parametrize("html", [
    '<script/>document.write("<p>")</script><p>after</p>',
    "<textarea/><i>draft</i></textarea>",
    '<script id="x" />a<p>b</script><p>c</p>',
    "<script id=x/>a<p>b</script><p>c</p>",
    "<SCRIPT\f/><p></script>",
    "<div><title/>a &amp; <b></TITLE></div><p>x</p>",
    "<style/>p<b>{}</styles></style><i>",
    '<svg><script href="a.js"/><circle/><style/></svg><p>x</p>',
    "<math><mi><textarea/><i>x</i></textarea></mi><mtext/></math>",
    "<svg><foreignObject><script/><p></script></foreignObject><title/><g/></svg>",
    "<svg><g><p>x</p><script/><i>y</i></script></g></svg>",
])
def test_hand_picked_fragments_keep_their_tree(html):
    check(html, regular=True)


def test_generated_fragments_keep_their_tree():
    rng = random.Random(63)
    count = int(os.environ.get("DRAVO_HTML_DIFFERENTIAL_CASES", "2000"))
    with_end_names = 0
    for _ in range(count):
        fragment = Fragment(rng)
        check(fragment.html, fragment.regular)
        if fragment.exact_end_names and fragment.regular:
            # The end tag that follows a self-closed tag closes it, also when
            # end tags must repeat the names they close.
            assert transform_html(fragment.html, ROOT, ALL, check_end_names=True) == \
                transform_html(fragment.html, ROOT, ALL), fragment.html
            with_end_names += 1
    assert with_end_names > count // 10


# A self-closed tag reads as the same tag without "/": the same output but
# for the "/", when its body ends and when it runs to the end of input.
@pytest.mark.parametrize("html", [
    "<div><script/>if (a<b) go()</script><p>",
    "<div><script/>if (a<b) <p>go()",
    "<textarea/>x<y>z",
    "<title/><b>",
    "<p><style />p<b{}</STYLE></p>",
])
def test_self_closed_reads_as_not_self_closed(html):
    def without_slash(text):
        return text.replace("/>", ">", 1)
    assert without_slash(transform_html(html, ROOT, ALL)[0]) == \
        transform_html(without_slash(html), ROOT, ALL)[0]
    assert without_slash(marked(html)) == marked(without_slash(html))


# Deep svg and HTML with end tags that close nothing: each end tag looks at a
# bounded part of what is open, so these finish in linear time.
N = 10**5


@pytest.mark.parametrize("html", [
    "<svg>" + "<g>" * N + "</x>" * N,
    "<span>" * N + "<svg>" + "</x>" * N + "</span>" * N,
    "<svg><foreignObject>" * N + "</div>" * N,
    "<svg>" + "<g>" * N + "<script/>" * N,
    "<svg><g><p>" * N,
], ids=["stray-in-svg", "html-around-svg", "integration-points", "self-closed-in-svg",
        "breakouts"])
def test_deep_foreign_content_is_linear(html):
    try:
        transform_html(html, ROOT, ALL)
    except ValueError:
        pass  # the reader refuses end tags with nothing open
    assert marked(html).replace(' zr=""', "") == html
