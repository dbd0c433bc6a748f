"""Template rows: parse_template, compile_template and format_template beside
jinja2, MiniJinja and djLint, on one generated page written in both syntaxes.

The page mixes three section shapes, each written in this system's syntax
and as its jinja2 twin with the same structure and size: a catalog page
(loops, conditions, a component with a template-valued attribute and fill
data, comments, void elements), a form (conditional fieldsets, bound
attributes, option loops) and a report table (nested loops, an empty
branch). The sections repeat until the page reaches the size asked for
(about 117 KB for the anchor rows).
"""

from compare_support import (Row, Unavailable, attempt, field, importable, kilobytes, measure, run_limited,
                             run_native)

def dravo_section(i):
    return f"""<section class="panel" id="s{i}">
  {{# section {i} #}}
  <h2 d-title="titles[{i}]">{{{{ headings[{i}].title() }}}}</h2>
  <ul class="items">
    <li d-for="item in sections[{i}].items" #d-key="item.id">
      <a href="/items/{{{{ item.id }}}}" d-class="{{'active': item.id == current}}">{{{{ item.name }}}}</a>
      <span d-if="item.count > 0">{{{{ item.count }}}} left</span>
      <span d-else>sold out</span>
    </li>
  </ul>
  <d-card d-header='<><h3>{{{{ card_title }}}}</h3></>' size="lg">
    <d-fill name="body" data="{{ rows as card_rows, total as sum }}">
      <d-for each="row in card_rows if row.visible">
        <p>{{{{ row.label }}}}: {{{{ format_price(row.price, currency=cur) }}}}</p>
      </d-for>
      <d-empty>No rows</d-empty>
      <footer>Total {{{{ sum }}}}</footer>
    </d-fill>
  </d-card>
  <img src="/img/{i}.png" alt=""><br>
</section>
"""


def jinja_section(i):
    return f"""<section class="panel" id="s{i}">
  {{# section {i} #}}
  <h2 title="{{{{ titles[{i}] }}}}">{{{{ headings[{i}] | title }}}}</h2>
  <ul class="items">
    {{% for item in sections[{i}].items %}}<li data-key="{{{{ item.id }}}}">
      <a href="/items/{{{{ item.id }}}}" class="{{{{ 'active' if item.id == current }}}}">{{{{ item.name }}}}</a>
      {{% if item.count > 0 %}}<span>{{{{ item.count }}}} left</span>
      {{% else %}}<span>sold out</span>{{% endif %}}
    </li>{{% endfor %}}
  </ul>
  {{% call card(size="lg") %}}<h3>{{{{ card_title }}}}</h3>
    {{% set card_rows, sum = body.rows, body.total %}}
      {{% for row in card_rows if row.visible %}}
        <p>{{{{ row.label }}}}: {{{{ format_price(row.price, currency=cur) }}}}</p>
      {{% else %}}No rows{{% endfor %}}
      <footer>Total {{{{ sum }}}}</footer>
  {{% endcall %}}
  <img src="/img/{i}.png" alt=""><br>
</section>
"""


def dravo_form(i):
    return f"""<form method="post" action="/orders/{{{{ order.id }}}}/step{i}" d-bind="form_attrs">
  {{# step {i} #}}
  <fieldset d-if="step >= {i}">
    <legend>{{{{ _('Step') }}}} {i}</legend>
    <label for="f{i}">{{{{ labels.get('f{i}', 'Field') }}}}</label>
    <input id="f{i}" name="f{i}" d-value="values['f{i}']" d-required="required['f{i}']">
    <select name="s{i}">
      <option d-for="opt in options[{i}]" d-value="opt.value" d-selected="opt.value == values['s{i}']">{{{{ opt.label }}}}</option>
    </select>
    <textarea name="t{i}">{{{{ values.get('t{i}', '') }}}}</textarea>
    <p class="error" d-if="errors.get('f{i}')">{{{{ errors['f{i}'] | join(', ') }}}}</p>
  </fieldset>
  <button type="submit" d-disabled="not valid">{{{{ _('Next') }}}}</button>
</form>
"""


def jinja_form(i):
    return f"""<form method="post" action="/orders/{{{{ order.id }}}}/step{i}" {{{{ form_attrs | xmlattr }}}}>
  {{# step {i} #}}
  {{% if step >= {i} %}}<fieldset>
    <legend>{{{{ _('Step') }}}} {i}</legend>
    <label for="f{i}">{{{{ labels.get('f{i}', 'Field') }}}}</label>
    <input id="f{i}" name="f{i}" value="{{{{ values['f{i}'] }}}}" {{% if required['f{i}'] %}}required{{% endif %}}>
    <select name="s{i}">
      {{% for opt in options[{i}] %}}<option value="{{{{ opt.value }}}}" {{% if opt.value == values['s{i}'] %}}selected{{% endif %}}>{{{{ opt.label }}}}</option>{{% endfor %}}
    </select>
    <textarea name="t{i}">{{{{ values.get('t{i}', '') }}}}</textarea>
    {{% if errors.get('f{i}') %}}<p class="error">{{{{ errors['f{i}'] | join(', ') }}}}</p>{{% endif %}}
  </fieldset>{{% endif %}}
  <button type="submit" {{% if not valid %}}disabled{{% endif %}}>{{{{ _('Next') }}}}</button>
</form>
"""


def dravo_table(i):
    return f"""<table class="report" id="t{i}">
  <thead><tr><th d-for="col in columns[{i}]" d-class="col.css">{{{{ col.title }}}}</th></tr></thead>
  <tbody>
    <d-for each="row, total in zip(rows[{i}], totals[{i}]) if row.visible">
      <tr #d-key="row.id"><td d-for="cell in row.cells">{{{{ cell.value if cell else '' }}}}</td><td>{{{{ total }}}}</td></tr>
    </d-for>
    <d-empty><tr><td colspan="99">{{{{ empty_text }}}}</td></tr></d-empty>
  </tbody>
</table>
"""


def jinja_table(i):
    return f"""<table class="report" id="t{i}">
  <thead><tr>{{% for col in columns[{i}] %}}<th class="{{{{ col.css }}}}">{{{{ col.title }}}}</th>{{% endfor %}}</tr></thead>
  <tbody>
    {{% for row, total in zip(rows[{i}], totals[{i}]) if row.visible %}}
      <tr data-key="{{{{ row.id }}}}">{{% for cell in row.cells %}}<td>{{{{ cell.value if cell else '' }}}}</td>{{% endfor %}}<td>{{{{ total }}}}</td></tr>
    {{% else %}}<tr><td colspan="99">{{{{ empty_text }}}}</td></tr>{{% endfor %}}
  </tbody>
</table>
"""


# Shapes of the corpus: (name, section in this system's syntax, its jinja2 twin).
SHAPES = [
    ("catalog page", dravo_section, jinja_section),
    ("form", dravo_form, jinja_form),
    ("report table", dravo_table, jinja_table),
]



OURS = [dravo_section, dravo_form, dravo_table]
TWIN = [jinja_section, jinja_form, jinja_table]
HEAD = ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n  <title>{{ page_title }}</title>\n"
        "  <script>window.config = {{ config_json }};</script>\n</head>\n<body>\n")
TAIL = "</body>\n</html>\n"


def document(shapes, sections):
    return HEAD + "".join(shapes[i % len(shapes)](i) for i in range(sections)) + TAIL


def page_pair(size):
    """The page in this system's syntax and its jinja2 twin, with as many
    sections as make ours about `size` bytes."""
    sections = 1
    while len(document(OURS, sections)) < size:
        sections = max(sections + 1, int(sections * size / len(document(OURS, sections))))
    return document(OURS, sections), document(TWIN, sections)


ANCHOR_BYTES = 117_000


def rows(settings, scratch):
    from dravo_core._native import template_formatter, template_parser

    ours, twin = page_pair(ANCHOR_BYTES)
    size = f"{kilobytes(ours)} page"
    parse = template_parser.parse_template
    compile_ = template_parser.compile_template
    path = scratch / "page.html"
    path.write_text(ours, encoding="utf-8")

    def native_runs():
        out = run_native(settings, "template_bench", "--rounds", 20 if settings.quick else 100, path)
        return (field(r"parse_template \(core\): \d+ bytes, ([\d.]+) ms/run", out) * 1000,
                field(r"parse \+ compile \(core\): \d+ bytes, ([\d.]+) ms/run", out) * 1000)

    def jinja():
        return importable("jinja2").Environment()

    def minijinja():
        env = importable("minijinja").Environment()
        return lambda: env.add_template("page", twin)

    def djlint():
        settings_module = importable("djlint.settings")
        reformat = importable("djlint.reformat")
        config = settings_module.Config("-", reformat=True, profile="jinja")
        return lambda: reformat.formatter(config, twin)

    tree = parse(ours)
    parse_ours = attempt(lambda: measure(settings, lambda: parse(ours), 1))
    compile_ours = attempt(lambda: measure(settings, lambda: compile_(parse(ours)), 1))
    try:
        native_parse, native_compile = native_runs()
    except Unavailable as reason:
        native_parse = native_compile = reason
    return [
        Row("parse_template", size, parse_ours, "jinja2 Environment.parse",
            attempt(lambda: measure(settings, lambda env=jinja(): env.parse(twin), 1)), native_parse),
        Row("parse_template + compile_template", size, compile_ours,
            "jinja2 Environment.compile(raw=True)",
            attempt(lambda: measure(settings, lambda env=jinja(): env.compile(twin, raw=True), 1)),
            native_compile),
        Row("parse_template + compile_template", size, compile_ours,
            "MiniJinja Environment.add_template",
            attempt(lambda: measure(settings, minijinja(), 1)), native_compile),
        Row("compile_template (parsed tree given)", size,
            attempt(lambda: measure(settings, lambda: compile_(tree), 1)),
            "jinja2 Environment.compile (parsed tree)",
            attempt(lambda: measure(settings, lambda env=jinja(), t=jinja().parse(twin):
                                    env.compile(t, raw=True), 1))),
        *list_rows(settings),
        *memory_rows(settings),
        Row("format_template", size,
            attempt(lambda: measure(settings, lambda: template_formatter.format_template(ours), 1)),
            "djLint reformat (jinja profile)", attempt(lambda: measure(settings, djlint(), 1))),
    ]


# Memory held by one parsed page: each figure comes from a fresh interpreter
# that makes several copies and keeps them, as the growth of its resident set
# per copy (every library measured the same way; the resident set sees native
# and Python allocations alike).
HELD_SCRIPT = """
import gc, os, sys
sys.path.insert(0, sys.argv[1])
from compare_templates import ANCHOR_BYTES, page_pair
ours, twin = page_pair(ANCHOR_BYTES)
which, copies = sys.argv[2], int(sys.argv[3])
if which == "ours":
    from dravo_core._native import template_parser
    make = lambda: template_parser.parse_template(ours)
elif which == "jinja2":
    import jinja2
    env = jinja2.Environment()
    make = lambda: env.parse(twin)
else:
    import minijinja
    def make():
        env = minijinja.Environment()
        env.add_template("page", twin)
        return env
def resident():
    gc.collect()
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
make()
before = resident()
kept = [make() for _ in range(copies)]
print((resident() - before) / copies)
"""


def held(settings, which):
    import pathlib
    copies = 5 if settings.quick else 20
    return run_limited(HELD_SCRIPT, [pathlib.Path(__file__).resolve().parent, which, copies], 300)


def memory_rows(settings):
    ours, _ = page_pair(ANCHOR_BYTES)
    size = f"{kilobytes(ours)} page"
    mine = attempt(lambda: held(settings, "ours"))
    return [
        Row("memory held by one parsed page", size, mine, "jinja2 Environment.parse (AST)",
            attempt(lambda: held(settings, "jinja2")), unit="bytes"),
        Row("memory held by one parsed page", size, mine,
            "MiniJinja Environment with the template", attempt(lambda: held(settings, "minijinja")),
            unit="bytes"),
    ]


# The list of bench/template_compile_bench.cc, whose tree the native figure compiles.
LIST_ROW = "<li class='row' d-if='show'>{{ item.name }} <d-badge d-count='item.n'/></li>\n"
LIST_ROW_TWIN = "{% if show %}<li class='row'>{{ item.name }} {{ badge(count=item.n) }}</li>{% endif %}\n"


def list_rows(settings, rows=500):
    from dravo_core._native import template_parser

    tree = template_parser.parse_template("<ul>\n" + LIST_ROW * rows + "</ul>\n")
    twin = "<ul>\n" + LIST_ROW_TWIN * rows + "</ul>\n"

    def native():
        out = run_native(settings, "template_compile_bench", rows)
        return field(r"compile\s+([\d.]+) ms", out) * 1000

    def jinja():
        env = importable("jinja2").Environment()
        parsed = env.parse(twin)
        return measure(settings, lambda: env.compile(parsed, raw=True), 1)

    return [Row("compile_template (parsed tree given), list", f"{rows} items",
                attempt(lambda: measure(settings, lambda: template_parser.compile_template(tree), 1)),
                "jinja2 Environment.compile (parsed tree)", attempt(jinja), attempt(native))]
