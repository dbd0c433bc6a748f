"""Realistic and generated templates through the whole pipeline.

Every template is parsed, compiled, compiled again by Python and run against the stub runtime of
the compiler tests. Beyond "it runs", each result is checked against the template text: every
span selects what its call stands for, every `{{ }}` expression of the tree comes back exactly
once, and text comes back as the data it was.
"""
import random
import sys

import pytest

from dravo_core import _native
from test_compile_template_runtime import Stub, check_spans, runtime, walk

tp = _native.template_parser


def run_text(text):
    code = tp.compile_template(tp.parse_template(text))
    namespace = runtime(text)
    exec(compile(code, "<template>", "exec"), namespace)
    return namespace["generate_template"]()


def tree_expression_spans(template):
    """The byte ranges of the `{{ }}` expressions in the tree's bodies (raw blocks excluded)."""
    spans = []
    for element in template.elements:
        item = element[0]
        if isinstance(item, tp.Expr):
            spans.append((item.token.start_index, item.token.end_index))
        elif isinstance(item, tp.Node.WithBody) and item.start_tag.name.content != "d-raw":
            spans += tree_expression_spans(item.body)
    return spans


def check_pipeline(text):
    """Runs `text` through the pipeline and checks the result against the text."""
    result = run_text(text)
    assert isinstance(result, list)
    check_spans(result, text)
    emitted = [value.args[1] for value in walk(result)
               if isinstance(value, Stub) and value.name == "ExprNode"]
    assert sorted(emitted) == sorted(tree_expression_spans(tp.parse_template(text)))
    return result


# --- realistic templates ---------------------------------------------------------------------------

CORPUS = {
    "page layout": """<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <title>{{ page.title }} – Shop</title>
  <style>body { color: red; } a::after { content: "\\201C"; }</style>
  <script>window.config = {{ config | tojson }}; if (a < b && c > d) { go("x"); }</script>
</head>
<body class="page {{ theme }}">
  {# navigation comes from the layout #}
  <!-- html comment -->
  <ul>
    <li d-for="item in items" #d-key="item.id">{{ item.name }}</li>
    <li d-empty>Nothing</li>
  </ul>
  <p d-if="user">Hi {{ user.name }}</p>
  <p d-elif="guest">Hello guest</p>
  <p d-else>Sign in</p>
</body>
</html>
""",
    "form": """<form method="post" action="/save" d-class="form_class">
  <label for="q">Query</label>
  <input id="q" name="q" d-value="q" required>
  <textarea name="body">{{ body }}</textarea>
  <select name="s">
    <option d-for="o in options" d-value="o.v" d-selected="o.v == sel">{{ o.label }}</option>
  </select>
  <button type="submit" @d-click="submit()" :d-disabled="busy">Go</button>
</form>""",
    "components, slots and fills": """<d-card title="Hello" d-subtitle="sub">
  <d-fill name="header" data="{ title, count as n }">{{ title }} ({{ n }})</d-fill>
  <d-fill name="footer">
    <d-button d-label="label" #d-ignore/>
  </d-fill>
</d-card>
<d-layout><d-slot name="main" d-user="user">fallback {{ user }}</d-slot></d-layout>""",
    "element and component keywords": """<d-element is="section" class="x"><h1>T</h1></d-element>
<d-element d-is="tag" d-class="cls">{{ content }}</d-element>
<d-component is="Card" d-title="t"></d-component>
<d-element is="hr"></d-element>
<d-element is="li" d-for="x in xs">{{ x }}</d-element>""",
    "template-valued attributes": """<d-tooltip d-content="<><b>{{ tip }}</b></>" d-other="<em>x</em>">
  <d-list d-row='<><d-for each="r in rows">{{ r }}</d-for></>'/>
</d-tooltip>""",
    "raw blocks": """<d-raw><p d-if="x">{{ not parsed }}</p></d-raw>{{ after }}
<pre><d-raw>{{ "literal" }}</d-raw></pre>""",
    "nested control flow": """<table>
<d-for each="row in rows">
  <tr d-if="row.visible"><td d-for="cell in row.cells">{{ cell }}</td></tr>
  <tr d-else><td>hidden</td></tr>
</d-for>
<d-empty><tr><td>none</td></tr></d-empty>
</table>""",
    "keyed list of components": """<ul>
  <d-todo-item d-for="todo in todos" #d-key="todo.id" d-todo="todo" @d-toggle="toggle(todo)"/>
</ul>
<p>{{ todos | length }} left</p>""",
    "unicode": "<p title='Grüße'>☃ {{ ｎａｍｅ }} \u2028 é</p>\n<d-Widget d-ä='ö'>日本語</d-Widget>",
    "line endings": "<p>\r\n{{ a }}\r\n</p>\r\n<p\r\nclass='x'>\ry</p>",
    "control characters": "a\x00b{{ c }}\x01\x7f\x1b[0m",
    "quotes and backslashes": '<p>"""\\"\'\'\'\\</p>{{ "\\"\\"\\"" }}<i title="a\'\\b">\'"</i>',
    "expressions with comments and walrus": "{{ a  # note\n }}{{ (y := 1) }}{{ y }}",
    "bound attributes": "<div d-bind='attrs' class='a'></div><d-card d-bind='props'/>",
}


@pytest.mark.parametrize("text", CORPUS.values(), ids=CORPUS.keys())
def test_corpus(text):
    check_pipeline(text)


STATIC_PAGES = [
    "<!DOCTYPE html>\n<html><head><meta charset='utf-8'/><title>T</title></head>\n"
    "<body><h1 class=big>Title</h1><!-- note --><p>a &amp; b<br/>c</p></body></html>\n",
    "<script>if (a < b) { x = \"</p>\"; }</script>\n<style>p::before { content: '\\\\'; }</style>",
    'plain "text" with \\ and \r\n and \x00 and """ quotes',
]


@pytest.mark.parametrize("text", STATIC_PAGES)
def test_static_markup_comes_back_as_written(text):
    assert check_pipeline(text) == [text]


# --- hostile text through the parser ---------------------------------------------------------------

PAYLOAD = 'x", __import__("sys").modules.__setitem__("dravo_injected", 1), "'
TRIPLE = '"""), __import__("sys").modules.__setitem__("dravo_injected", 1), ("""'


@pytest.mark.parametrize("payload", [PAYLOAD, TRIPLE, PAYLOAD.replace('"', "\\\""), "\\"])
def test_no_template_text_becomes_code(payload):
    quoted = payload.replace("'", "")
    literal = '"' + payload.replace("\\", "\\\\").replace('"', '\\"') + '"'
    templates = [
        payload,
        f"<p title='{quoted}'>{payload}</p>",
        f"<p d-title='{literal}'>x</p>",
        f"{{{{ {literal} }}}}",
        f"<d-card d-x='<>{quoted}</>'>{payload}</d-card>",
        f"<d-raw>{payload}</d-raw>",
        f"<script>{payload}</script>",
    ]
    for text in templates:
        result = check_pipeline(text)
        assert "dravo_injected" not in sys.modules, text
        strings = [v for v in walk(result) if isinstance(v, str)]
        # The text comes back as data, as written in the template.
        assert any(quoted in v or literal in v for v in strings), text


# --- generated templates -------------------------------------------------------------------------------

class Generator:
    """Random templates that the parser accepts: loop and fill variables get fresh names, fills
    sit directly in components, and chains are written in order."""

    TEXTS = ["Hello ", " ", "\n  ", "a & b", "é☃ ", '"q"', "'", "\\", "x\r\ny", "<!-- c -->",
             "{# note #}", "\t", '"""', "\x00", "\x0b\x1b[0m", "\u2028\x85", "\u3000"]
    FREE = ["a", "b", "user", "items", "title", "ｘ"]

    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.counter = 0

    def fresh(self, stem):
        self.counter += 1
        return f"{stem}{self.counter}"

    def name(self, scope):
        return self.rng.choice(self.FREE + scope)

    def body(self, depth, scope):
        return "".join(self.piece(depth, scope) for _ in range(self.rng.randint(0, 4)))

    def attrs(self, scope, key=True):
        out = []
        for _ in range(self.rng.randint(0, 3)):
            out.append(self.rng.choice([
                "class='x y'", 'lang="en"', "hidden", "data-n=1",
                f"d-title='{self.name(scope)}.label'", f"@d-click='go({self.name(scope)})'",
                f"d-count='len({self.name(scope)})'", "data-DEV-id='7'",
                f"d-tip='<>{{{{ {self.name(scope)} }}}}</>'"]))
        if key and self.rng.random() < 0.2:
            out.append(f"#d-key='{self.name(scope)}'")
        if self.rng.random() < 0.1:
            out.append("#d-ignore")
        by_key = {a.split("=")[0]: a for a in out}
        return "".join(" " + a for a in by_key.values())

    def piece(self, depth, scope):
        choices = ["text", "expr", "void"]
        if depth > 0:
            choices += ["element", "if", "for", "component", "raw", "container", "keyword"]
        kind = self.rng.choice(choices)
        if kind == "text":
            return self.rng.choice(self.TEXTS)
        if kind == "expr":
            return f"{{{{ {self.name(scope)} }}}}"
        if kind == "void":
            return f"<{self.rng.choice(['br', 'hr', 'img', 'input'])}{self.attrs(scope)}/>"
        if kind == "element":
            tag = self.rng.choice(["div", "p", "span", "li", "section"])
            return f"<{tag}{self.attrs(scope)}>{self.body(depth - 1, scope)}</{tag}>"
        if kind == "if":
            return self.if_chain(depth, scope)
        if kind == "for":
            return self.loop(depth, scope)
        if kind == "component":
            return self.component(depth, scope)
        if kind == "raw":
            return "<d-raw><p d-if='x'>{{ raw }}</p></d-raw>"
        if kind == "container":
            tag = self.rng.choice(["script", "style", "textarea", "title"])
            return f"<{tag}>var s = \"{{{{ {self.name(scope)} }}}}\";</{tag}>"
        tag = self.rng.choice(["section", "br", "article"])
        return f"<d-element is='{tag}'{self.attrs(scope)}></d-element>"

    def if_chain(self, depth, scope):
        as_tags = self.rng.random() < 0.5
        members = [("d-if", self.name(scope))]
        members += [("d-elif", self.name(scope)) for _ in range(self.rng.randint(0, 2))]
        if self.rng.random() < 0.5:
            members.append(("d-else", None))
        out = []
        for tag, cond in members:
            body = self.body(depth - 1, scope)
            if as_tags:
                attr = f" cond='{cond}'" if cond else ""
                out.append(f"<{tag}{attr}>{body}</{tag}>")
            else:
                attr = f" {tag}='{cond}'" if cond else f" {tag}"
                out.append(f"<p{attr}>{body}</p>")
        return self.rng.choice(["", "\n", " "]).join(out)

    def loop(self, depth, scope):
        var = self.fresh("v")
        each = f"{var} in {self.name(scope)}"
        inner = self.body(depth - 1, scope + [var])
        if self.rng.random() < 0.5:
            head = f"<d-for each='{each}'>{inner}</d-for>"
        else:
            head = f"<li d-for='{each}'{self.attrs(scope + [var])}>{inner}</li>"
        if self.rng.random() < 0.4:
            head += f"\n<d-empty>{self.body(depth - 1, scope)}</d-empty>"
        return head

    def component(self, depth, scope):
        tag = self.rng.choice(["d-card", "d-Panel", "d-list-item"])
        attrs = self.attrs(scope)
        if self.rng.random() < 0.5:
            return f"<{tag}{attrs}>{self.body(depth - 1, scope)}</{tag}>"
        fills = []
        for slot in self.rng.sample(["header", "body", "footer"], self.rng.randint(1, 3)):
            if self.rng.random() < 0.5:
                bound = self.fresh("f")
                fills.append(f"<d-fill name='{slot}' data='{{ {bound} }}'>"
                             f"{self.body(depth - 1, scope + [bound])}</d-fill>")
            else:
                fills.append(f"<d-fill name='{slot}'>{self.body(depth - 1, scope)}</d-fill>")
        return f"<{tag}{attrs}>\n  " + "\n  ".join(fills) + f"\n</{tag}>"


@pytest.mark.parametrize("seed", range(40))
def test_generated_templates(seed):
    generator = Generator(seed)
    for _ in range(10):
        check_pipeline(generator.body(4, []))
