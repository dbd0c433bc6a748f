"""format_template beside djLint's reformat, on templates of the same shape and size.

    python bench/template_format_bench.py [--sections 200] [--repeat 5]

Uses the three page shapes of template_bench.py (catalog, form, report
table), each written in both syntaxes, and times in this process:
  - template_formatter.format_template on the page,
  - djLint's formatter (profile "jinja") on its jinja2 twin,
prints milliseconds per run, MB/s and the ratio; then shows how the time of
format_template grows when a realistic page, a long inline paragraph and a
long script body double. djLint is optional (pip install djlint); without it
only this system's calls are timed.
"""

import argparse
import os
import sys
import time

from dravo_core._native import template_formatter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import template_bench as shapes  # noqa: E402

SHAPES = [
    ("catalog", shapes.dravo_section, shapes.jinja_section),
    ("form", shapes.dravo_form, shapes.jinja_form),
    ("table", shapes.dravo_table, shapes.jinja_table),
]


def best_of(repeat, run):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        best = min(best, time.perf_counter() - start)
    return best


def djlint_formatter():
    try:
        from djlint.reformat import formatter
        from djlint.settings import Config
    except ImportError:
        return None
    config = Config("page.html", reformat=True, profile="jinja")
    return lambda text: formatter(config, text)


def inline_paragraph(links):
    return "<p>" + '<b>x</b> <a href="/y">link</a> text ' * links + "</p>\n"


def plain_inline_paragraph(words):
    return "<p>" + "<b>bold</b> and <em>more</em> text {{ value }} " * words + "</p>\n"


def script_body(lines):
    return "<script>\n" + "  var total = price * quantity / 2, label = 'x';\n" * lines + "</script>\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sections", type=int, default=200)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    djlint = djlint_formatter()
    fmt = template_formatter.format_template

    print(f"{'shape':10} {'KB':>7} {'dravo ms':>9} {'MB/s':>7} {'djlint ms':>10} {'ratio':>7}")
    for name, dravo_of, jinja_of in SHAPES:
        dravo = shapes.page(dravo_of, args.sections)
        jinja = shapes.page(jinja_of, args.sections)
        ours = best_of(args.repeat, lambda: fmt(dravo))
        rate = len(dravo.encode()) / ours / 1e6
        line = f"{name:10} {len(dravo.encode()) / 1024:7.0f} {ours * 1e3:9.2f} {rate:7.1f}"
        if djlint:
            theirs = best_of(max(1, args.repeat // 5), lambda: djlint(jinja))
            line += f" {theirs * 1e3:10.1f} {theirs / ours:7.1f}"
        print(line)

    print("\ngrowth when the input doubles (time ratio; 2.0 is linear)")
    cases = [
        ("realistic page", lambda n: shapes.page(shapes.dravo_section, n), 100),
        ("inline paragraph", plain_inline_paragraph, 2000),
        ("linked paragraph", inline_paragraph, 100),
        ("script body", script_body, 20000),
    ]
    for name, make, size in cases:
        small, large = make(size), make(2 * size)
        t_small = best_of(args.repeat, lambda: fmt(small))
        t_large = best_of(args.repeat, lambda: fmt(large))
        print(f"{name:18} {len(small.encode()) / 1024:8.0f} KB {t_small * 1e3:9.2f} ms"
              f" -> {t_large * 1e3:9.2f} ms  x{t_large / t_small:.2f}")

    megabyte = shapes.page(shapes.dravo_section, 1)
    sections = max(1, (1 << 20) // len(megabyte.encode()))
    page = shapes.page(shapes.dravo_section, sections)
    t_page = best_of(max(1, args.repeat // 2), lambda: fmt(page))
    print(f"\n{len(page.encode()) / 1e6:.2f} MB realistic page: {t_page * 1e3:.0f} ms")


if __name__ == "__main__":
    main()
