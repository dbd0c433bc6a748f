"""parse_template beside jinja2's parser, on templates of the same size and shape.

    python bench/template_bench.py [--sections 200]

Generates one page template per syntax with the same structure (sections of
headings, loops with keys, conditions, expressions with calls and filters,
template comments, components with template-valued attributes and fill data,
a script container), then times in this process, one after the other:
  - template_parser.parse_template on the template,
  - jinja2.Environment().parse on its jinja2 twin,
and prints milliseconds per parse and MB/s for each. jinja2 is optional
(pip install jinja2); without it only parse_template is timed. The native
benchmark (bench/template_bench.cc) times the C++ core without Python.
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

    dravo = page(dravo_section, args.sections)
    ms, mbs = timed(len(dravo.encode()), lambda: template_parser.parse_template(dravo))
    print(f"parse_template:            {len(dravo.encode()):8d} bytes  {ms:8.2f} ms  {mbs:6.1f} MB/s")
    try:
        import jinja2
    except ImportError:
        print("jinja2 not installed: skipped")
        return
    jinja = page(jinja_section, args.sections)
    env = jinja2.Environment()
    ms, mbs = timed(len(jinja.encode()), lambda: env.parse(jinja))
    print(f"jinja2.Environment().parse:{len(jinja.encode()):8d} bytes  {ms:8.2f} ms  {mbs:6.1f} MB/s")


if __name__ == "__main__":
    main()
