import pytest

from dravo_core._native import html_transform

transform_html = html_transform.transform_html
mark_html = html_transform.mark_html


@pytest.mark.parametrize(
    "html, expected",
    [
        ("", ""),
        ("<div><p>x</p></div>", '<div r="" a=""><p a="">x</p></div>'),
        ("<p>1</p><p>2</p>", '<p r="" a="">1</p><p r="" a="">2</p>'),
        ("<br>", '<br r="" a=""/>'),
        ("<BR>x</br>", '<BR r="" a=""/>x'),
        ('<img src="x" />', '<img src="x"  r="" a=""/>'),
        ("<div>x</div  >", '<div r="" a="">x</div>'),
        ("<!doctype html>", "<!DOCTYPE html>"),
        ("\ufeff<p>é</p>", '<p r="" a="">é</p>'),
        ("a & b &amp; c", "a & b &amp; c"),
        ("<div></span>", '<div r="" a=""></span>'),
        # A stray end tag accepted by the reader leaves the next element root-level.
        ("<br></div><p>x</p>", '<br r="" a=""/></div><p r="" a="">x</p>'),
    ],
)
def test_transform_html_adds_attributes(html, expected):
    assert transform_html(html, ["r"], ["a"]) == (expected, {})


# The bodies of script, style, textarea and title are raw text: copied unread
# up to their end tag (its name matched ignoring ASCII case), so a "<" in them
# starts no tag and gets no attributes.
@pytest.mark.parametrize(
    "html, root, expected",
    [
        ("<div><script>if (a<b && c>d) go()</script></div>", [],
         '<div a=""><script a="">if (a<b && c>d) go()</script></div>'),
        ("<textarea>x<y>z</textarea>", [], '<textarea a="">x<y>z</textarea>'),
        ("<style>p<b{}</STYLE><p>x</p>", ["r"], '<style r="" a="">p<b{}</STYLE><p r="" a="">x</p>'),
        ("<TITLE>a &amp; <b></Title  ><p>", ["r"], '<TITLE r="" a="">a &amp; <b></Title><p r="" a="">'),
        ("<script>x</scripts></script><p>", ["r"], '<script r="" a="">x</scripts></script><p r="" a="">'),
        # A browser ignores the "/" of `<script/>`: the body is raw text too.
        ("<script/><p>x</p>", ["r"], '<script r="" a=""/><p>x</p>'),
        ("<div><script>if (a<b) go()", ["r"], '<div r="" a=""><script a="">if (a<b) go()'),
        ("<script></script>", [], '<script a=""></script>'),
    ],
)
def test_transform_html_copies_raw_text_bodies(html, root, expected):
    assert transform_html(html, root, ["a"]) == (expected, {})


def test_transform_html_raw_text_bodies_are_neither_tracked_nor_checked():
    html = '<script><p data-id="1"></div></script><p data-id="2"></p>'
    assert transform_html(html, [], [], True, "data-id") == (html, {"2": []})
    # The end tag is still an end tag: with check_end_names its name must match.
    with pytest.raises(ValueError, match="expected `</script>`, but `</SCRIPT>` was found"):
        transform_html("<script>x</SCRIPT>", [], [], check_end_names=True)


@pytest.mark.parametrize(
    "html, check_end_names, message",
    [
        ("<div><br></div>", True,
         "ill-formed document: expected `</br>`, but `</div>` was found"),
        ("</div>", False, "ill-formed document: close tag `</div>` does not match any open tag"),
        ("<div", False, "syntax error: tag not closed: `>` not found before end of input"),
        ('<a b="x>', False, "syntax error: tag not closed: `>` not found before end of input"),
        ("<!-- x", False, "syntax error: comment not closed: `-->` not found before end of input"),
        ("<!DOCTYPE >", False,
         "ill-formed document: `<!DOCTYPE>` declaration does not contain a name of a document type"),
    ],
)
def test_transform_html_malformed_markup_raises_value_error(html, check_end_names, message):
    with pytest.raises(ValueError) as error:
        transform_html(html, ["r"], ["a"], check_end_names=check_end_names)
    assert str(error.value) == message


# The author's attributes keep the values HTML reads in them, and the added
# ones are read as attributes of their own: an unquoted value ends only at
# whitespace or ">" (its "/" is no "/>"), a missing value is written "" before
# anything follows it, and a "<" that starts no tag is text.
@pytest.mark.parametrize(
    "html, root, all_, expected",
    [
        ("<img src=/a/b/>", ["r"], ["s"], '<img src=/a/b/ r="" s=""/>'),
        ("<a href=/docs/>Docs</a>", ["r"], ["s"], '<a href=/docs/ r="" s="">Docs</a>'),
        ("<a href=/>x</a>", ["r"], ["s"], '<a href=/ r="" s="">x</a>'),
        ("<a href=x/ >x</a>", [], ["s"], '<a href=x/  s="">x</a>'),
        ("<a b=/>x</a>", [], ["s"], '<a b=/ s="">x</a>'),
        ("<a a=>x</a>", ["r"], ["s"], '<a a="" r="" s="">x</a>'),
        ("<a a= >x</a>", ["r"], ["s"], '<a a= "" r="" s="">x</a>'),
        ("<a a=\t\n\f\r>x</a>", [], ["s"], '<a a=\t\n\f\r"" s="">x</a>'),
        ("<input value=>", ["r"], ["s"], '<input value="" r="" s=""/>'),
        # With nothing added, what the rewrite itself writes after the text
        # leaves the last value alone too.
        ("<img src=x>", [], [], "<img src=x />"),
        ("<br a=>", [], [], '<br a=""/>'),
        ("<a a=>x</a>", [], [], "<a a=>x</a>"),
        ('<img src="x">', [], [], '<img src="x"/>'),
        # Quotes delimit values only: in a name or an unquoted value they
        # open nothing, so the tag ends at the first ">".
        ('<a b"c=x>y">', [], ["s"], '<a b"c=x s="">y">'),
        ("<a b=x'y>z'", [], ["s"], "<a b=x'y s=\"\">z'"),
        ("<br\f>", ["r"], [], '<br\f r=""/>'),
        ("a< /b>c", ["r"], ["s"], "a< /b>c"),
        ("1 < 2 > 0", ["r"], ["s"], "1 < 2 > 0"),
        ("<>", ["r"], ["s"], "<>"),
        ("a < b", ["r"], ["s"], "a < b"),
        ("<1><p>x</p><", ["r"], ["s"], '<1><p r="" s="">x</p><'),
        ("x <= y &lt; <", [], ["s"], "x <= y &lt; <"),
    ],
)
def test_transform_html_keeps_values_and_text_as_html_reads_them(html, root, all_, expected):
    assert transform_html(html, root, all_) == (expected, {})


def test_transform_html_end_name_checks_pass_on_matching_tags():
    assert transform_html("<div><br/></div>", [], [], True) == ("<div><br/></div>", {})
    assert transform_html("<div><br></br></div>", [], [], True) == ("<div><br/></div>", {})


@pytest.mark.parametrize(
    "html, root, all_, expected",
    [
        ('<div data-id="1"><p data-id="2">x</p></div>', ["r"], ["a"],
         {"1": ["r", "a"], "2": ["a"]}),
        ('<p data-id="1"></p>', [], [], {"1": []}),
        ('<p data-id="k"></p><p data-id="k"><i data-id="k"/></p>', ["r"], ["a"], {"k": ["a"]}),
        ('<p data-id="a&amp;b"/>', [], ["a"], {"a&amp;b": ["a"]}),
        ("<p data-id=5></p>", [], ["a"], {}),
        ("<p></p>", ["r"], ["data-id"], {"": ["r", "data-id"]}),
    ],
)
def test_transform_html_tracks_added_attributes(html, root, all_, expected):
    _, tracked = transform_html(
        html, root, all_, track_added_attributes_for_tags_with_this_attribute="data-id")
    assert tracked == expected
    assert list(tracked) == list(expected)


def test_transform_html_dict_keeps_first_insertion_order():
    _, tracked = transform_html('<p data-id="x"></p><p data-id="y"></p><p data-id="x"></p>',
                                [], ["a"], False, "data-id")
    assert list(tracked) == ["x", "y"]


def test_transform_html_arguments():
    assert transform_html(html="<p></p>", root_attributes=("r",), all_attributes=[],
                          check_end_names=None,
                          track_added_attributes_for_tags_with_this_attribute=None) == (
        '<p r=""></p>', {})
    cases = [
        (lambda: transform_html(1, [], []), "html"),
        (lambda: transform_html("", "r", []), "root_attributes"),
        (lambda: transform_html("", [], [1]), "all_attributes"),
        (lambda: transform_html("", [], [], check_end_names=1), "check_end_names"),
        (lambda: transform_html("", [], [], False, 3),
         "track_added_attributes_for_tags_with_this_attribute"),
        (lambda: transform_html(1, "r", []), "html"),
    ]
    for call, name in cases:
        with pytest.raises(TypeError, match=name):
            call()
    with pytest.raises(TypeError):
        transform_html("<p></p>", [])
    with pytest.raises(TypeError):
        transform_html("<p></p>", [], [], False, None, 1)


def test_signatures_and_docstrings():
    assert transform_html.__text_signature__ == (
        "(html, root_attributes, all_attributes, *, check_end_names=False, "
        "track_added_attributes_for_tags_with_this_attribute=None)")
    assert transform_html.__doc__.startswith("Transform given HTML string.")
    assert mark_html.__text_signature__ == "(html, root_attributes, placeholder_attr)"
    assert mark_html.__doc__.startswith(
        "Splice attributes onto root-level tags and split the HTML around child\n"
        "placeholder elements, in a single scan.")


@pytest.mark.parametrize(
    "html, expected",
    [
        ("", [""]),
        ("no tags", ["no tags"]),
        ('<div class="a" >x</div>', ['<div class="a" r="" >x</div>']),
        ("<br />", ['<br r="" />']),
        ("<br/>", ['<br r=""/>']),
        ("<div><p>x</p></div>", ['<div r=""><p>x</p></div>']),
        ("<br><p>x</p>", ['<br r=""><p r="">x</p>']),
        ("<script>if (a<b) {}</script><p>", ['<script r="">if (a<b) {}</script><p r="">']),
        ("<!-- <div> -->a < b <1>", ["<!-- <div> -->a < b <1>"]),
        ('<div class="a"', ['<div class="a" r=""']),
        # A stray end tag leaves the next element root-level.
        ("</div><p>x</p>", ['</div><p r="">x</p>']),
    ],
)
def test_mark_html_splices_root_level_tags(html, expected):
    assert mark_html(html, ["r"], "d-render-id") == (expected, [])


@pytest.mark.parametrize(
    "html, segments, placeholders",
    [
        ('<div><template d-render-id="c2"></template></div>',
         ['<div r="">', "</div>"],
         [("c2", '<template d-render-id="c2"></template>', [])]),
        ('<template d-render-id="c2"></template>',
         ["", ""],
         [("c2", '<template d-render-id="c2" r=""></template>', ["r"])]),
        ("<TEMPLATE D-RENDER-ID='A&amp;b'> \f</Template ><template d-render-id=x></template>",
         ["", "", ""],
         [("A&amp;b", "<TEMPLATE D-RENDER-ID='A&amp;b' r=\"\"> \f</Template >", ["r"]),
          ("x", '<template d-render-id=x r=""></template>', ["r"])]),
        ('<template d-render-id="1">x</template>',
         ['<template d-render-id="1" r="">x</template>'], []),
    ],
)
def test_mark_html_cuts_placeholders(html, segments, placeholders):
    assert mark_html(html, ["r"], "d-render-id") == (segments, placeholders)


@pytest.mark.parametrize("root", [[], ["r", "s"]])
def test_mark_html_segments_and_placeholders_join_to_the_marked_document(root):
    html = ('<template d-render-id="a"></template><div>é<template d-render-id="b"> </template>'
            '<br></div><template d-render-id="c"></template>')
    segments, placeholders = mark_html(html, root, "d-render-id")
    assert len(segments) == len(placeholders) + 1
    joined = segments[0] + "".join(p[1] + s for p, s in zip(placeholders, segments[1:]))
    splice = "".join(f' {name}=""' for name in root)
    assert joined == html.replace('"a"', '"a"' + splice, 1).replace(
        '<div>', '<div' + splice + '>', 1).replace('"c"', '"c"' + splice, 1)


@pytest.mark.parametrize(
    "html, expected",
    [
        ("<a href=/docs/>D</a>", '<a href=/docs/ r="" s="">D</a>'),
        ("<img src=/a/b/>", '<img src=/a/b/ r="" s="">'),
        ("<a a=>x</a>", '<a a="" r="" s="">x</a>'),
        ("<a a= >x</a>", '<a a="" r="" s="" >x</a>'),
        ("<a a =\f/>", '<a a =\f/ r="" s="">'),
        ("<input value=\r>", '<input value="" r="" s=""\r>'),
        ("<a a=", '<a a="" r="" s=""'),
        # A "=" that starts a name belongs to it, and opens no value.
        ('<a ="x>y">', '<a ="x r="" s="">y">'),
        ("a< /b>c <> 1 < 2 > 0", "a< /b>c <> 1 < 2 > 0"),
    ],
)
def test_mark_html_keeps_values_as_html_reads_them(html, expected):
    assert mark_html(html, ["r", "s"], "d-render-id") == ([expected], [])
    assert mark_html(html, [], "d-render-id") == ([html], [])


def test_mark_html_placeholder_with_a_missing_value():
    assert mark_html("<template d-render-id=></template>", ["r"], "d-render-id") == (
        ["", ""], [("", '<template d-render-id="" r=""></template>', ["r"])])


def test_mark_html_arguments():
    assert mark_html(html="<p>", root_attributes=("r",), placeholder_attr="x") == (
        ['<p r="">'], [])
    for call, name in [
        (lambda: mark_html(b"<p>", [], "x"), "html"),
        (lambda: mark_html("<p>", "r", "x"), "root_attributes"),
        (lambda: mark_html("<p>", [None], "x"), "root_attributes"),
        (lambda: mark_html("<p>", [], None), "placeholder_attr"),
    ]:
        with pytest.raises(TypeError, match=name):
            call()
