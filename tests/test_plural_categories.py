"""Plural categories of numbers of any length, cardinal and ordinal.

The categories come from the exact decimal text: a number of twenty digits
is not rounded to a double before the rules read its operands. The
reference is an independent implementation of CLDR's operands and rules,
Babel's `PluralRule` applied to a `decimal.Decimal`, built from the rule
texts of the very locale data ours come from (printed by `plural_select`,
the test-only tool of the C++ test build), so that the comparison is of
operands and rule evaluation, whatever CLDR release each side ships.
"""

import decimal
import json
import random
import subprocess

import pytest

from dravo_core._native import i18n
from tooling import missing, require_tool

SEED = 20261214


def babel_plural():
    try:
        from babel import plural
    except ImportError:
        missing("Babel is needed as the reference plural rules (the Makefile's venv installs it)")
    return plural


# ---- through the message runtime ------------------------------------------------------------

SELECT = (
    "# @param {Decimal} $n\n"
    "p = { $n ->\n    [zero] zero\n    [one] one\n    [two] two\n    [few] few\n"
    "    [many] many\n   *[other] other\n}\n"
    "# @param {Decimal} $n\n"
    "o = { NUMBER($n, type: \"ordinal\") ->\n    [zero] zero\n    [one] one\n    [two] two\n"
    "    [few] few\n    [many] many\n   *[other] other\n}\n"
)


@pytest.fixture(scope="module")
def compiled():
    locales = ["en", "ru", "pl", "ar", "fr", "lv"]
    translation = "".join(line + "\n" for line in SELECT.splitlines() if not line.startswith("#"))
    request = {
        "schema_version": 1,
        "active_locales": locales,
        "packages": [{"name": "app", "source_locale": "en"}],
        "catalogs": [dict(path=f"app/{loc}.ftl", package="app", layer="base", precedence=0,
                          locale=loc, source=SELECT if loc == "en" else translation)
                     for loc in locales],
        "formats": {"number": {"plain": {}}},
    }
    return i18n.CatalogCompiler().compile(json.dumps(request))


def category(compiled, locale, value, message="p"):
    return compiled.format(locale, message, json.dumps({"n": {"type": "decimal", "value": value}}))


@pytest.mark.parametrize(
    "locale, message, value, expected",
    [
        # Numbers of more digits than a double holds exactly.
        ("en", "p", "1000000000000000001", "other"),
        ("en", "p", "100000000000000000000000001", "other"),
        ("ru", "p", "12345678901234567891", "one"),
        ("ru", "p", "12345678901234567892", "few"),
        ("ru", "p", "12345678901234567811", "many"),
        ("pl", "p", "1000000000000000001", "many"),
        ("pl", "p", "1000000000000000002", "few"),
        ("ar", "p", "999999999999999999", "many"),
        ("ar", "p", "123456789012345678901.5", "other"),
        ("ar", "p", "100000000000000000003", "few"),
        ("fr", "p", "1000000000000000000000000", "many"),
        ("fr", "p", "1000000000000000000000001", "other"),
        ("fr", "p", "1.5", "one"),
        # Fraction digits beyond what a double keeps.
        ("lv", "p", "0.10000000000000000000000000001", "one"),
        ("lv", "p", "0.10000000000000000000000000002", "other"),
        ("lv", "p", "0.11", "zero"),
        ("en", "p", "1.00000000000000000000001", "other"),
        ("ru", "p", "-12345678901234567891", "one"),
        # Trailing fraction zeros do not count: values are canonical first.
        ("en", "p", "1.000", "one"),
        ("pl", "p", "1000000000000000002.0", "few"),
        # Ordinal rules.
        ("en", "o", "1000000000000000001", "one"),
        ("en", "o", "1000000000000000002", "two"),
        ("en", "o", "1000000000000000003", "few"),
        ("en", "o", "1000000000000000011", "other"),
        ("en", "o", "100000000000000000000000000000000000000000112", "other"),
        ("en", "o", "100000000000000000000000000000000000000000122", "two"),
        ("fr", "o", "10000000000000000000001", "other"),
    ],
)
def test_categories_of_long_values(compiled, locale, message, value, expected):
    assert category(compiled, locale, value, message) == expected


def test_values_of_thousands_of_digits(compiled):
    huge = "9" * 5000 + "1"
    assert category(compiled, "ru", huge) == "one"
    assert category(compiled, "en", huge, "o") == "one"
    assert category(compiled, "lv", "0." + "0" * 5000 + "11") == "one"
    assert category(compiled, "lv", "0." + "0" * 5000 + "12") == "other"


# ---- against Babel, over every locale of the data ------------------------------------------


def random_digits(rng, count):
    return str(rng.randint(1, 9)) + "".join(str(rng.randint(0, 9)) for _ in range(count - 1))


TAILS = ["0", "1", "2", "3", "4", "5", "7", "10", "11", "12", "13", "14", "19", "20", "21",
         "22", "25", "100", "101", "111", "000000", "1000000", "0000001"]


# Babel reads the fraction digits of a Decimal from its coefficient, which
# has no leading zeros: below 1 the fraction's leading zeros are lost (0.05
# gets one visible fraction digit instead of two). Values of that form are
# not sent to it; the C++ tests of the operands cover them.


def long_values(rng, count):
    """Integers and decimals of 16 to 80 digits, many ending in the digits
    that rules look at, some with fraction zeros that count as visible."""
    values = []
    for _ in range(count):
        shape = rng.randrange(6)
        integer = random_digits(rng, rng.randint(16, 60))
        if shape < 2:
            integer = integer[: -2] + rng.choice(TAILS)
            values.append(integer.lstrip("0") or "0")
        elif shape == 2:
            values.append("1" + "0" * rng.randint(15, 40) + rng.choice(TAILS))
        elif shape == 3:
            fraction = random_digits(rng, rng.randint(1, 40))[: -1] + rng.choice("123456789")
            values.append(rng.choice([integer, str(rng.randint(0, 20))]) + "." + fraction)
        elif shape == 4:
            fraction = "0" * rng.randint(10, 30) + rng.choice(TAILS)[-2:].rjust(2, "1")
            values.append(rng.choice(["0", "1", "2", integer]) + "." + fraction)
        else:
            values.append(integer + "." + "0" * rng.randint(1, 20))  # visible zeros
        if values[-1].startswith("0.0"):
            values[-1] = "1" + values[-1][1:]  # what Babel reads exactly (above)
        if rng.randrange(5) == 0:
            values[-1] = "-" + values[-1]
    return values


@pytest.fixture(scope="module")
def locale_rules():
    tool = require_tool("plural_select", "DRAVO_PLURAL_SELECT")
    out = subprocess.run([str(tool), "--rules"], capture_output=True, check=True, text=True).stdout
    return [json.loads(line) for line in out.splitlines()]


def babel_rule(plural, text):
    """Babel's rules from the data's rule text ("one: i in 1..1 and ...;
    other: "), "other" left to Babel as the default."""
    rules = {}
    for part in text.split(";"):
        keyword, _, condition = part.partition(":")
        if keyword.strip() != "other":
            rules[keyword.strip()] = condition.strip()
    return plural.PluralRule(rules)


def test_long_values_agree_with_babel_in_every_locale(locale_rules):
    plural = babel_plural()
    rng = random.Random(SEED)
    assert len(locale_rules) > 700
    cases = []
    for entry in locale_rules:
        for kind in ("cardinal", "ordinal"):
            for value in long_values(rng, 24):
                cases.append((entry["locale"], kind, value, entry[kind]))
    tool = require_tool("plural_select", "DRAVO_PLURAL_SELECT")
    lines = "".join(f"{locale} {kind} {value}\n" for locale, kind, value, _ in cases)
    ours = subprocess.run([str(tool)], input=lines, capture_output=True, check=True,
                          text=True).stdout.splitlines()
    assert len(ours) == len(cases)
    rules = {}
    mismatches = []
    with decimal.localcontext(decimal.Context(prec=1000, Emax=10000, Emin=-10000)):
        for (locale, kind, value, text), got in zip(cases, ours):
            if text not in rules:
                rules[text] = babel_rule(plural, text)
            expected = rules[text](decimal.Decimal(value))
            if got != expected:
                mismatches.append((locale, kind, value, got, expected))
    assert not mismatches[:20], f"{len(mismatches)} of {len(cases)} differ (locale, kind, value, ours, Babel)"
