"""parse_template beside jinja2's parser, on templates of the same size and shape.

    python bench/template_bench.py [--sections 200]

Generates a small corpus, three template shapes (a catalog page with loops,
conditions, components with template-valued attributes and fill data; a form
with conditional fieldsets, bound attributes and option loops; a report table
with nested loops and an empty branch), each written in both syntaxes with
the same structure and size, then times in this process, shape by shape:
  - template_parser.parse_template on the template,
  - jinja2.Environment().parse on its jinja2 twin,
and then the whole pipeline on the same pair:
  - template_parser.compile_template(parse_template(...)) on the template,
  - jinja2.Environment().compile (its parse included) on its jinja2 twin,
and prints milliseconds per run and MB/s for each. jinja2 is optional
(pip install jinja2); without it only this system's calls are timed. The
native benchmarks (bench/template_bench.cc, bench/template_compile_bench.cc)
time the C++ core without Python.
"""

import argparse
import time

from dravo_core._native import template_parser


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
    <d-fill name="body" data="{{ rows, total as sum }}">
      <d-for each="row in rows if row.visible">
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
    {{% set rows, sum = body.rows, body.total %}}
      {{% for row in rows if row.visible %}}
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


def page(section, sections):
    head = ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n  <title>{{ page_title }}</title>\n"
            "  <script>window.config = {{ config_json }};</script>\n</head>\n<body>\n")
    return head + "".join(section(i) for i in range(sections)) + "</body>\n</html>\n"


def timed(size, run):
    run()
    rounds = 0
    start = time.perf_counter()
    while True:
        run()
        rounds += 1
        elapsed = time.perf_counter() - start
        if elapsed >= 1.0:
            return elapsed / rounds * 1000, size * rounds / elapsed / 1e6


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sections", type=int, default=200)
    args = parser.parse_args()
    try:
        import jinja2
        env = jinja2.Environment()
    except ImportError:
        env = None
        print("jinja2 not installed: only parse_template is timed")

    print(f"{'template':14s} {'run':40s} {'bytes':>8s} {'ms/run':>9s} {'MB/s':>6s}")

    def report(name, label, text, run):
        size = len(text.encode())
        ms, mbs = timed(size, run)
        print(f"{name:14s} {label:40s} {size:8d} {ms:9.2f} {mbs:6.1f}")

    for name, dravo_section_of, jinja_section_of in SHAPES:
        dravo = page(dravo_section_of, args.sections)
        jinja = page(jinja_section_of, args.sections)
        report(name, "parse_template", dravo, lambda: template_parser.parse_template(dravo))
        if env is not None:
            report(name, "jinja2.Environment().parse", jinja, lambda: env.parse(jinja))
        report(name, "compile_template(parse_template())", dravo,
               lambda: template_parser.compile_template(template_parser.parse_template(dravo)))
        if env is not None:
            report(name, "jinja2.Environment().compile", jinja,
                   lambda: env.compile(jinja, raw=True))

if __name__ == "__main__":
    main()
