"""What the stubs of `dravo_core._native` must refuse, under `mypy --strict`.

Each marked line must raise exactly the error its ignore names: `--strict`
turns an ignore that no longer matches an error into an error itself (never
run; `make typecheck` type-checks it).
"""

from typing import assert_never

from dravo_core import _native
from dravo_core._native import template_formatter, template_parser

# The submodules are attributes, not importable modules.
import dravo_core._native.template_parser  # type: ignore[import-not-found]
from dravo_core._native.safe_eval import safe_eval  # type: ignore[import-not-found]

# Fixed sets of texts are Literals.
template_parser.parse_template("", lang="pyton")  # type: ignore[arg-type]
template_parser.analyze_browser_source("x", "expr")  # type: ignore[arg-type]


def code_typo(error: template_formatter.TemplateFormatError) -> bool:
    return error.code == "dravo.format.sintax"  # type: ignore[comparison-overlap]


# A str is not a list of names.
_native.html_transform.transform_html("<p>", "data-root", [])  # type: ignore[arg-type]

# Optional fields are optional.
def start(diagnostic: template_parser.ParseDiagnostic) -> int:
    return diagnostic.start_index  # type: ignore[return-value]


# Records are read-only.
def rename(token: template_parser.Token) -> None:
    token.content = "x"  # type: ignore[misc]


# A match that leaves out a variant is not exhaustive.
def kinds(element: template_parser.TemplateElement.Node | template_parser.TemplateElement.Text) -> str:
    match element:
        case template_parser.TemplateElement.Node():
            return "node"
        case _:
            assert_never(element)  # type: ignore[arg-type]

