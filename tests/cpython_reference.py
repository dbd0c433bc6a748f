"""What the running CPython can serve as a reference for.

The expression parser, the sandbox and the formatter follow the grammar of
CPython 3.12 and later, where an f-string's fields are expressions like any
other. The differential tests compare with the running interpreter's own
`compile`, `ast` and `tokenize`. Each probe below asks that interpreter
whether it has the feature a comparison needs; where it has not, only that
comparison is skipped, and the project's own checks of the same inputs still
run.
"""

import io
import re
import tokenize
import warnings

from tooling import beyond_setup


def compiles(source):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            compile(source, "<probe>", "eval")
        except SyntaxError:
            return False
    return True


# An f-string field that reuses the string's own quote parses only where
# fields are read by the expression grammar; before it (3.11) CPython reads a
# field apart, refuses more inside it and words its refusals differently
# ("f-string: cannot use starred expression here").
READS_FSTRING_FIELDS = compiles("f'{'a'}'")

# t-strings (3.14 and later).
READS_TEMPLATE_STRINGS = compiles("t''")


def _tokenize_reads_as_the_parser():
    tokens = list(tokenize.generate_tokens(io.StringIO("f'{x\u00b7y}'\n").readline))
    kinds = [tokenize.tok_name[t.type] for t in tokens[:4]]
    return kinds == ["FSTRING_START", "OP", "NAME", "OP"] and tokens[2].string == "x\u00b7y"


# `tokenize` driven by the interpreter's own tokenizer (3.12 and later), which
# splits an f-string into tokens and reads every identifier the parser reads;
# the older `tokenize`, a tokenizer of its own, differs from the parser in
# both.
TOKENIZES_AS_THE_PARSER = _tokenize_reads_as_the_parser()

NO_FSTRING_FIELDS = "the running CPython reads f-string fields with its older grammar"
NO_PARSER_TOKENS = "the running CPython's tokenize is not its parser's tokenizer"

_STRING_PREFIX = re.compile(r"(?<![\w.])(?:[rR]?[fFtT]|[fFtT][rR])['\"]")


def has_fstring(source):
    """Whether `source` holds an f-string or t-string literal, judged by the
    prefix alone: a string's text that looks like one only skips a
    comparison more."""
    return _STRING_PREFIX.search(source) is not None


def compares_fstrings_of(source):
    """Whether the running CPython can judge `source` (always, for a source
    without f-strings)."""
    return READS_FSTRING_FIELDS or not has_fstring(source)


def skip_comparison(reason):
    """Ends a test whose own checks have run, as skipped for the comparison
    the running CPython cannot serve."""
    beyond_setup(f"not compared with CPython: {reason}")


def skip_uncompared(sources):
    """Ends a test whose own checks have run, as skipped where some of
    `sources` were not compared with CPython."""
    uncompared = sum(not compares_fstrings_of(s) for s in sources)
    if uncompared:
        skip_comparison(f"{NO_FSTRING_FIELDS} ({uncompared} of {len(sources)} inputs)")
