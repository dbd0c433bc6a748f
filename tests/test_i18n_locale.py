"""canonicalize_locale and locale_direction."""

import pytest

from dravo_core._native import i18n


@pytest.mark.parametrize(
    "value, expected",
    [
        ("EN-us", "en-US"),
        ("en", "en"),
        ("iw", "he"),
        ("in-ID", "id-ID"),
        ("und", "und"),
        ("zh-hant-tw", "zh-Hant-TW"),
        ("sh", "sr-Latn"),
        ("en-u-NU-arab-CA-gregory", "en-u-ca-gregory-nu-arab"),
        ("en-x-Private", "en-x-private"),
    ],
)
def test_canonicalize_locale(value, expected):
    assert i18n.canonicalize_locale(value) == expected
    assert i18n.canonicalize_locale(value=value) == expected


@pytest.mark.parametrize(
    "value, expected",
    [
        ("ar", "rtl"),
        ("he", "rtl"),
        ("fa", "rtl"),
        ("iw", "rtl"),
        ("en", "ltr"),
        ("ja", "ltr"),
        ("zh", "ltr"),
        ("az-Arab", "rtl"),
        ("az", "ltr"),
        ("und", None),
        ("und-IL", "rtl"),
        ("en-Zzzz", None),
        ("und-ZZ", None),
    ],
)
def test_locale_direction(value, expected):
    assert i18n.locale_direction(value) == expected


@pytest.mark.parametrize("function", [i18n.canonicalize_locale, i18n.locale_direction])
@pytest.mark.parametrize(
    "value, message",
    [
        ("", "locale must not be empty"),
        ("en_US", 'invalid Unicode locale identifier "en_US": The given language subtag is invalid'),
        ("root", 'invalid Unicode locale identifier "root": The given language subtag is invalid'),
        ("en-US-Latn", 'invalid Unicode locale identifier "en-US-Latn": Invalid subtag'),
        ("en-u", 'invalid Unicode locale identifier "en-u": Invalid extension'),
        ("en-u-ca-x-u-y", None),
        ("en-t-de-t-fr", 'invalid Unicode locale identifier "en-t-de-t-fr": Duplicated extension'),
        ("en\u200e", 'invalid Unicode locale identifier "en\\u{200e}": The given language subtag is invalid'),
        ("en-\u200e", 'invalid Unicode locale identifier "en-\\u{200e}": Invalid subtag'),
    ],
)
def test_invalid_locales(function, value, message):
    if message is None:
        function(value)  # private use may repeat a singleton
        return
    with pytest.raises(ValueError) as info:
        function(value)
    assert type(info.value) is ValueError
    assert str(info.value) == message


@pytest.mark.parametrize("function", [i18n.canonicalize_locale, i18n.locale_direction])
def test_argument_errors(function):
    with pytest.raises(TypeError, match="argument 'value'"):
        function(b"en")
    with pytest.raises(TypeError):
        function()
    with pytest.raises(TypeError):
        function("en", "de")
