"""HTML and JSON rows: transform_html and mark_html beside selectolax (lexbor)
and lxml parsing and serialising the same page, and the native JSON reader
and writer beside Python's json module.

The page is the one bench/html_bench.cc generates (about 1 MB shaped like
rendered component output), and its figures fill the native column. The
JSON reader has no module entry point of its own (it runs inside every call
that takes JSON), so its rows put the native core beside json; the document
is shaped like a compile result, as in bench/json_bench.cc.
"""

import json
import subprocess

from compare_support import Row, Unavailable, attempt, field, importable, measure, run_native

def document():
    locales = ["de", "en", "fr-CA", "he"]
    entry = lambda i: {
        "output": f"message-{i // 12}",
        "internal_id": f"dravo-{1000000 + i}",
        "authored_path": "app/locales/en/main.ftl",
        "authored_start": 17 * i, "authored_end": 17 * i, "authored_line": 17 * i,
        "authored_column": 17 * i,
        "generated_locale": locales[i % 4],
        "generated_start": 13 * i, "generated_end": 13 * i, "generated_line": 13 * i,
        "generated_column": 13 * i,
        "kind": "scalar",
        "detail": None if i % 3 == 0 else "name",
    }
    return {
        "schema_version": 1,
        "compiler_version": "0.1.0",
        "revision": "a" * 64,
        "artifacts": {
            loc: "".join(f"dravo-{1000000 + i} = Hallo {{ $name }}, été \"quoted\"\n" for i in range(200))
            for loc in locales
        },
        "manifest": {
            loc: {
                f"message-{i}": {
                    "owner": "app",
                    "definition_path": "app/locales/en/main.ftl",
                    "definition_start": 40 * i,
                    "contract": {"name": "str"},
                }
                for i in range(200)
            }
            for loc in locales
        },
        "source_maps": [entry(i) for i in range(4 * 200 * 3)],
        "diagnostics": [],
    }


def page(settings):
    binary = settings.build / "bench" / "html_bench"
    if not binary.exists():
        raise Unavailable("html_bench not built")
    return subprocess.run([str(binary), "--emit-page"], check=True, capture_output=True).stdout


def html_rows(settings, scratch):
    from dravo_core._native import html_transform

    data = page(settings)
    text = data.decode("utf-8")
    path = scratch / "page.html"
    path.write_bytes(data)
    size = f"{len(data) / 1e6:.1f} MB page"
    native = {}
    try:
        out = run_native(settings, "html_bench", path)
        for name in ("transform_html", "mark_html"):
            native[name] = len(data) / field(rf"{name}:\s+([\d.]+) MB/s", out)
    except Unavailable as reason:
        native = {"transform_html": reason, "mark_html": reason}

    def selectolax():
        parser = importable("selectolax.lexbor").LexborHTMLParser
        return measure(settings, lambda: parser(text).html, 1)

    def lxml():
        html = importable("lxml.html")
        return measure(settings, lambda: html.tostring(html.document_fromstring(text)), 1)

    peers = [("selectolax (lexbor) parse + serialise", attempt(selectolax)),
             ("lxml.html parse + serialise", attempt(lxml))]
    calls = {
        "transform_html": lambda: html_transform.transform_html(text, ["d-root"], ["d-scope-a1b2c3"]),
        "mark_html": lambda: html_transform.mark_html(text, ["d-root"], "d-render-id"),
    }
    rows = []
    for name, call in calls.items():
        ours = attempt(lambda: measure(settings, call, 1))
        rows += [Row(name, size, ours, peer, theirs, native[name]) for peer, theirs in peers]
    return rows


def json_rows(settings, scratch):
    text = json.dumps(document(), separators=(",", ":"), ensure_ascii=False)
    path = scratch / "document.json"
    path.write_text(text, encoding="utf-8")
    maps = json.loads(text)["source_maps"]
    size = f"{len(text.encode('utf-8')) / 1e3:.0f} KB document"
    try:
        out = run_native(settings, "json_bench", path)
        native = {name: field(rf"{name}\s+([\d.]+) ms", out) * 1000
                  for name in ("skim", "typed read", "write")}
    except Unavailable as reason:
        native = {"skim": reason, "typed read": reason, "write": reason}
    no_entry = Unavailable("the JSON reader and writer run inside other calls only")
    loads = attempt(lambda: measure(settings, lambda: json.loads(text), 1))
    return [
        Row("JSON read, skim (validate)", size, no_entry, "json.loads", loads, native["skim"]),
        Row("JSON read, typed records", size, no_entry, "json.loads", loads, native["typed read"]),
        Row("JSON write, source maps", f"{len(maps):,} records", no_entry, "json.dumps (compact)",
            attempt(lambda: measure(settings, lambda: json.dumps(
                maps, separators=(",", ":"), ensure_ascii=False), 1)), native["write"]),
    ]


def rows(settings, scratch):
    return html_rows(settings, scratch) + json_rows(settings, scratch)
