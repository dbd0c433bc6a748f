# Types of `dravo_core._native.template_parser` (see `dravo_core/_native.pyi`).
#
# The syntax tree classes hold native records: every attribute is read-only
# and every read builds new objects, so read an attribute once and keep the
# result. The classes marked "by value" compare by value and are unhashable;
# the others compare and hash by identity. Constructors copy their record
# arguments deeply.

from collections.abc import Sequence
from types import MappingProxyType
from typing import ClassVar, Final, Literal, Self, TypeAlias, final

from typing_extensions import disjoint_base

__all__ = [
    "parse_template",
    "compile_template",
    "analyze_browser_source",
    "analyze_component_scope_writes",
    "analyze_component_source",
    "ParseDiagnostic",
    "Token",
    "Comment",
    "HtmlAttrKind",
    "FillDataField",
    "FillDataPattern",
    "HtmlAttr",
    "HtmlStartTag",
    "HtmlEndTag",
    "Expr",
    "Text",
    "Node",
    "TemplateElement",
    "StaticNamedSlot",
    "Template",
    "TagRules",
    "HTML_VOID_ELEMENTS",
    "RESERVED_TAG_NAMES",
    "DRAVO_DIRECTIVE_NAMES",
    "STRUCTURAL_TAG_ATTRIBUTE_NAMES",
]

# The names `lang` takes; None means "python", the only language that
# compiles (the others fail with ValueError). Any other str raises
# ValueError, so the set is written as a Literal.
_TemplateLanguage: TypeAlias = Literal["python", "js", "javascript", "php", "go", "rust"]

# A sequence of str other than a str itself, which the module refuses.
_Names: TypeAlias = list[str] | tuple[str, ...]

# (name, start, end): a free identifier with its UTF-8 byte range.
_FreeIdentifier: TypeAlias = tuple[str, int, int]
# (key, key_start, key_end, value_start, value_end): a write on `scope`.
_ScopeWrite: TypeAlias = tuple[str, int, int, int, int]
# (key, name, start, end, reference ranges): a name an initializer
# destructures from its first parameter.
_InitializerBinding: TypeAlias = tuple[str, str, int, int, list[tuple[int, int]]]

# Parses template text into its syntax tree. A failure raises SyntaxError
# (at a source position) or ValueError (without one); either carries the
# attribute `diagnostic`, a ParseDiagnostic, which the annotations of the
# built-in exceptions cannot show. A language not listed raises ValueError
# without that attribute.
def parse_template(
    input: str,
    lang: _TemplateLanguage | None = None,
    user_rules: dict[str, TagRules] | None = None,
) -> Template: ...

# The host-language source of the template; for Python, a function
# `generate_template()`. Raises ValueError, or SyntaxError for failures of
# the syntax kind.
def compile_template(template: Template, lang: _TemplateLanguage | None = None) -> str: ...

# (parsed, free identifiers) of one browser expression or statement list; a
# snippet that does not parse gives (False, []). Only a mode other than the
# two raises (ValueError).
def analyze_browser_source(
    input: str, mode: Literal["expression", "statement"]
) -> tuple[bool, list[_FreeIdentifier]]: ...

# The writes on `scope` of the script's `$component` initializers.
def analyze_component_scope_writes(input: str) -> list[_ScopeWrite]: ...

# (parsed, free identifiers, initializer bindings, scope writes) of the
# script's `$component` initializers; never raises on the script.
def analyze_component_source(
    input: str,
) -> tuple[bool, list[_FreeIdentifier], list[_InitializerBinding], list[_ScopeWrite]]: ...

# Details of one parse failure, attached as `diagnostic` to the exception.
# Offsets are UTF-8 bytes; lines and columns are 1-based. The six positions
# are all int ("dravo.parse.syntax") or all None ("dravo.parse.value").
@final
class ParseDiagnostic:
    @property
    def code(self) -> Literal["dravo.parse.syntax", "dravo.parse.value"]: ...
    @property
    def message(self) -> str: ...
    @property
    def start_index(self) -> int | None: ...
    @property
    def end_index(self) -> int | None: ...
    @property
    def start_line(self) -> int | None: ...
    @property
    def start_column(self) -> int | None: ...
    @property
    def end_line(self) -> int | None: ...
    @property
    def end_column(self) -> int | None: ...

# A span of the template: its text, its UTF-8 byte range in the complete
# template, and the 1-based line and column of its start. By value.
@final
class Token:
    def __new__(
        cls, content: str, start_index: int, end_index: int, line_col: tuple[int, int]
    ) -> Self: ...
    @property
    def content(self) -> str: ...
    @property
    def start_index(self) -> int: ...
    @property
    def end_index(self) -> int: ...
    @property
    def line_col(self) -> tuple[int, int]: ...
    def __eq__(self, value: object, /) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]

# A `{# ... #}` or `<!-- ... -->` comment, or one inside an expression.
# By value.
@final
class Comment:
    def __new__(cls, token: Token, value: Token) -> Self: ...
    @property
    def token(self) -> Token: ...
    @property
    def value(self) -> Token: ...
    def __eq__(self, value: object, /) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]

# A `{{ ... }}` expression. By value.
@final
class Expr:
    def __new__(
        cls, token: Token, value: Token, used_variables: Sequence[Token], comments: Sequence[Comment]
    ) -> Self: ...
    @property
    def token(self) -> Token: ...
    @property
    def value(self) -> Token: ...
    @property
    def used_variables(self) -> list[Token]: ...
    @property
    def comments(self) -> list[Comment]: ...
    def __eq__(self, value: object, /) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]

# How an attribute is processed. The four class attributes are its only
# members; `HtmlAttr.kind` returns a new object equal to one of them, so
# compare kinds with ==, not `is`. Not an `enum.Enum`; int() gives 0 to 3.
# By value.
@final
class HtmlAttrKind:
    Static: ClassVar[HtmlAttrKind]
    Expression: ClassVar[HtmlAttrKind]
    Template: ClassVar[HtmlAttrKind]
    Meta: ClassVar[HtmlAttrKind]
    def __int__(self) -> int: ...
    def __eq__(self, value: object, /) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]

# One field of a `<d-fill data="{ ... }">` destructuring. By value.
@final
class FillDataField:
    def __new__(cls, source: Token, target: Token) -> Self: ...
    @property
    def source(self) -> Token: ...
    @property
    def target(self) -> Token: ...
    def __eq__(self, value: object, /) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]

# The parsed `data` binding of a `<d-fill>`: `whole` for `data="row"`,
# `fields` and `rest` for a destructuring. By value.
@final
class FillDataPattern:
    def __new__(
        cls, token: Token, whole: Token | None, fields: Sequence[FillDataField], rest: Token | None
    ) -> Self: ...
    @property
    def token(self) -> Token: ...
    @property
    def whole(self) -> Token | None: ...
    @property
    def fields(self) -> list[FillDataField]: ...
    @property
    def rest(self) -> Token | None: ...
    def __eq__(self, value: object, /) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]

# One attribute of a start tag. `value` keeps the quotes, `inner_value` does
# not; both are None for a bare attribute. By value.
@final
class HtmlAttr:
    def __new__(
        cls,
        token: Token,
        key: Token,
        value: Token | None,
        inner_value: Token | None,
        # One character: the parser stores '"' or "'".
        quote_char: str | None,
        kind: HtmlAttrKind,
        comments: Sequence[Comment],
        used_variables: Sequence[Token],
        fill_data_pattern: FillDataPattern | None = None,
    ) -> Self: ...
    @property
    def token(self) -> Token: ...
    @property
    def key(self) -> Token: ...
    @property
    def value(self) -> Token | None: ...
    @property
    def inner_value(self) -> Token | None: ...
    @property
    def quote_char(self) -> str | None: ...
    @property
    def kind(self) -> HtmlAttrKind: ...
    @property
    def comments(self) -> list[Comment]: ...
    @property
    def used_variables(self) -> list[Token]: ...
    @property
    def fill_data_pattern(self) -> FillDataPattern | None: ...
    def __eq__(self, value: object, /) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]

# A start tag or self-closing tag. By value.
@final
class HtmlStartTag:
    def __new__(
        cls,
        token: Token,
        name: Token,
        attrs: Sequence[HtmlAttr],
        is_self_closing: bool,
        comments: Sequence[Comment],
    ) -> Self: ...
    @property
    def token(self) -> Token: ...
    @property
    def name(self) -> Token: ...
    @property
    def attrs(self) -> list[HtmlAttr]: ...
    @property
    def is_self_closing(self) -> bool: ...
    @property
    def comments(self) -> list[Comment]: ...
    def __eq__(self, value: object, /) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]

# An end tag. By value.
@final
class HtmlEndTag:
    def __new__(cls, token: Token, name: Token, comments: Sequence[Comment]) -> Self: ...
    @property
    def token(self) -> Token: ...
    @property
    def name(self) -> Token: ...
    @property
    def comments(self) -> list[Comment]: ...
    def __eq__(self, value: object, /) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]

# An element, component or built-in tag: `Node.WithBody` (a start tag, a
# body and an end tag) or `Node.SelfClosing`. `Node` itself cannot be
# called. At run time the two variants are the classes `Node_WithBody` and
# `Node_SelfClosing`, reached only through these class attributes, which is
# why the stub nests them. Every node the module returns is one of the two,
# so a `match` over `Node.WithBody(...)` and `Node.SelfClosing(...)` is
# exhaustive.
@disjoint_base
class Node:
    # The start tag's name.
    @property
    def name(self) -> str: ...
    @final
    class WithBody(Node):
        __match_args__ = (
            "start_tag",
            "end_tag",
            "body",
            "used_variables",
            "introduced_variables",
            "comments",
            "contains_fills",
        )
        def __new__(
            cls,
            start_tag: HtmlStartTag,
            end_tag: HtmlEndTag,
            body: Template,
            used_variables: Sequence[Token],
            introduced_variables: Sequence[Token],
            comments: Sequence[Comment],
            contains_fills: bool,
        ) -> Self: ...
        @property
        def start_tag(self) -> HtmlStartTag: ...
        @property
        def end_tag(self) -> HtmlEndTag: ...
        @property
        def body(self) -> Template: ...
        @property
        def used_variables(self) -> list[Token]: ...
        @property
        def introduced_variables(self) -> list[Token]: ...
        @property
        def comments(self) -> list[Comment]: ...
        @property
        def contains_fills(self) -> bool: ...

    @final
    class SelfClosing(Node):
        __match_args__ = (
            "start_tag",
            "used_variables",
            "introduced_variables",
            "comments",
            "contains_fills",
        )
        def __new__(
            cls,
            start_tag: HtmlStartTag,
            used_variables: Sequence[Token],
            introduced_variables: Sequence[Token],
            comments: Sequence[Comment],
            contains_fills: bool,
        ) -> Self: ...
        @property
        def start_tag(self) -> HtmlStartTag: ...
        @property
        def used_variables(self) -> list[Token]: ...
        @property
        def introduced_variables(self) -> list[Token]: ...
        @property
        def comments(self) -> list[Comment]: ...
        @property
        def contains_fills(self) -> bool: ...

# Plain text of a template. By value.
@final
class Text:
    def __new__(cls, token: Token) -> Self: ...
    @property
    def token(self) -> Token: ...
    def __eq__(self, value: object, /) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]

# One element of a template: `TemplateElement.Node`, `.Expr` or `.Text`,
# each holding its payload as `_0` (also `element[0]`, and the one positional
# field of a class pattern). `TemplateElement` itself cannot be called. As
# with `Node`, the variants (at run time `TemplateElement_Node`,
# `TemplateElement_Expr` and `TemplateElement_Text`) are reached only through
# these class attributes, and `Template.elements` holds only the three, so a
# `match` over them is exhaustive.
@disjoint_base
class TemplateElement:
    @final
    class Node(TemplateElement):
        __match_args__ = ("_0",)
        def __new__(cls, _0: Node) -> Self: ...
        # Always one of the two variants, never a bare `Node`.
        @property
        def _0(self) -> Node.WithBody | Node.SelfClosing: ...
        def __len__(self) -> int: ...
        # Index 0 only: any other index raises IndexError, a negative one
        # OverflowError.
        def __getitem__(self, idx: int, /) -> Node.WithBody | Node.SelfClosing: ...

    @final
    class Expr(TemplateElement):
        __match_args__ = ("_0",)
        def __new__(cls, _0: Expr) -> Self: ...
        @property
        def _0(self) -> Expr: ...
        def __len__(self) -> int: ...
        def __getitem__(self, idx: int, /) -> Expr: ...

    @final
    class Text(TemplateElement):
        __match_args__ = ("_0",)
        def __new__(cls, _0: Text) -> Self: ...
        @property
        def _0(self) -> Text: ...
        def __len__(self) -> int: ...
        def __getitem__(self, idx: int, /) -> Text: ...

# A slot that a `<d-slot>` declares under a static name. `required` is True
# (`required` written), False (none of `required`, `d-required`, `d-bind`) or
# None (unknown: `d-required` or `d-bind` written last). By value.
@final
class StaticNamedSlot:
    def __new__(cls, token: Token, required: bool | None) -> Self: ...
    @property
    def token(self) -> Token: ...
    @property
    def required(self) -> bool | None: ...
    def __eq__(self, value: object, /) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]

# A parsed template, and the body of every `Node.WithBody`. Compares by value
# deeply, elements included. None for `comments` or `slots` stands for an
# empty list.
@final
class Template:
    def __new__(
        cls,
        elements: Sequence[TemplateElement],
        comments: Sequence[Comment] | None,
        used_variables: Sequence[Token],
        slots: Sequence[StaticNamedSlot] | None,
    ) -> Self: ...
    @property
    def elements(
        self,
    ) -> list[TemplateElement.Node | TemplateElement.Expr | TemplateElement.Text]: ...
    @property
    def comments(self) -> list[Comment]: ...
    @property
    def used_variables(self) -> list[Token]: ...
    @property
    def slots(self) -> list[StaticNamedSlot]: ...
    def __eq__(self, value: object, /) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]

# Rules for one tag, given to `parse_template` in `user_rules`. An attribute
# group is a list of mutually exclusive names. None for `allowed_attrs` or
# `allowed_slots` allows anything; an empty list allows nothing.
@final
class TagRules:
    def __new__(
        cls,
        allowed_attrs: Sequence[_Names] | None = None,
        required_attrs: Sequence[_Names] = ...,
        allowed_slots: _Names | None = None,
        required_slots: _Names = ...,
        # Must be a dict; its values may be tuples too, which the
        # invariance of `dict` would make awkward to write.
        slot_data_fields: dict[str, list[str]] = ...,
    ) -> Self: ...
    @property
    def allowed_attrs(self) -> list[list[str]] | None: ...
    @property
    def required_attrs(self) -> list[list[str]]: ...
    @property
    def allowed_slots(self) -> list[str] | None: ...
    @property
    def required_slots(self) -> list[str]: ...
    # Keys in ascending order.
    @property
    def slot_data_fields(self) -> dict[str, list[str]]: ...

HTML_VOID_ELEMENTS: Final[frozenset[str]]
RESERVED_TAG_NAMES: Final[frozenset[str]]
DRAVO_DIRECTIVE_NAMES: Final[frozenset[str]]
# Tag name to the attribute names that the structural tag takes.
STRUCTURAL_TAG_ATTRIBUTE_NAMES: Final[MappingProxyType[str, frozenset[str]]]
