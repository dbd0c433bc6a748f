"""Calls each submodule's main function with full types; `make typecheck` runs
`mypy --strict` on this file and then runs it.

The submodules are attributes of `_native`: import them with
`from dravo_core._native import <name>`, never by a dotted import.
"""

import json
from typing import assert_never

from dravo_core._native import html_transform, i18n, safe_eval, template_formatter, template_parser


def element_names(template: template_parser.Template) -> list[str]:
    """The tag names of a tree, depth first; the match covers every element."""
    names: list[str] = []
    for element in template.elements:
        match element:
            case template_parser.TemplateElement.Node(node):
                names.append(node.name)
                if isinstance(node, template_parser.Node.WithBody):
                    names.extend(element_names(node.body))
            case template_parser.TemplateElement.Expr(expr):
                names.append("{{ " + expr.value.content.strip() + " }}")
            case template_parser.TemplateElement.Text():
                pass
            case _:
                assert_never(element)
    return names


def parse(source: str) -> template_parser.Template | None:
    try:
        return template_parser.parse_template(source)
    except (SyntaxError, ValueError) as error:
        # The parser's exceptions carry the diagnostic as an attribute that
        # the built-in exception types do not declare.
        diagnostic = getattr(error, "diagnostic", None)
        if isinstance(diagnostic, template_parser.ParseDiagnostic):
            print(f"{diagnostic.code} at {diagnostic.start_line}:{diagnostic.start_column}")
        return None


def show_templates() -> None:
    template = parse('<ul><li d-for="item in items">{{ item.name }}</li></ul>')
    assert template is not None
    print("elements:", element_names(template))
    print("needs:", [token.content for token in template.used_variables])
    source: str = template_parser.compile_template(template)
    print(source.splitlines()[0])
    assert parse("<div><span></div>") is None


def show_formatter() -> None:
    print(template_formatter.format_template("<div><p   class='a'>{{x+1}}</p></div>\n"), end="")
    try:
        template_formatter.format_template("<div>")
    except template_formatter.TemplateFormatError as error:
        if error.code == "dravo.format.syntax" and error.diagnostic is not None:
            print(error.code, error.range, error.diagnostic.message.splitlines()[0])


def show_sandbox() -> None:
    print(safe_eval.safe_eval("user.name.upper()"))
    try:
        safe_eval.safe_eval("import os")
    except SyntaxError as error:
        print("refused:", error)


def show_catalogs() -> None:
    request = {
        "schema_version": 1,
        "active_locales": ["en"],
        "packages": [{"name": "app", "source_locale": "en"}],
        "catalogs": [
            {"path": "app/en.ftl", "package": "app", "layer": "base", "precedence": 0,
             "locale": "en", "source": "hello = Hello, { $name }!\n"},
        ],
    }
    compiler = i18n.CatalogCompiler()
    catalog: i18n.CompiledCatalog = compiler.compile(json.dumps(request))
    arguments = json.dumps({"name": {"type": "str", "value": "Ana"}})
    print(catalog.format("en", "hello", arguments), catalog.revision[:12])
    try:
        catalog.format("en", "missing")
    except i18n.I18nCompileError as error:
        print(error.code, json.loads(error.diagnostic_json)["message"])
    direction = i18n.locale_direction("he")
    print(i18n.canonicalize_locale("iw-il"), direction)


def show_html() -> None:
    html, added = html_transform.transform_html("<div><p>x</p><br></div>", ["data-root"], ["data-x"])
    print(html, added)
    try:
        html_transform.transform_html("<div></span>", [], [], check_end_names=True)
    except ValueError as error:
        print("malformed:", error)


if __name__ == "__main__":
    show_templates()
    show_formatter()
    show_sandbox()
    show_catalogs()
    show_html()
