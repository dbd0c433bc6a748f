"""Argument binding and conversion errors shared by every binding."""
import sys

import pytest

from dravo_core import _native

tp = _native.template_parser
tf = _native.template_formatter
ht = _native.html_transform
i18n = _native.i18n


BINDING_ERRORS = [
    # (callable, args, kwargs, message)
    (tp.Token, ("a",), {"content": "b"},
     "Token.__new__() got multiple values for argument 'content'"),
    (tp.Token, ("a", 1), {},
     "Token.__new__() missing 2 required positional arguments: 'end_index' and 'line_col'"),
    (tp.Token, (), {},
     "Token.__new__() missing 4 required positional arguments: "
     "'content', 'start_index', 'end_index', and 'line_col'"),
    (tp.Token, (1, 2, 3, 4, 5), {},
     "Token.__new__() takes 4 positional arguments but 5 were given"),
    (tp.Token, (), {"contents": "a"},
     "Token.__new__() got an unexpected keyword argument 'contents'"),
    (tp.Text, (1, 2), {}, "Text.__new__() takes 1 positional arguments but 2 were given"),
    (tp.HtmlAttr, tuple(range(10)), {},
     "HtmlAttr.__new__() takes from 8 to 9 positional arguments but 10 were given"),
    (tp.TagRules, tuple(range(6)), {},
     "TagRules.__new__() takes from 0 to 5 positional arguments but 6 were given"),
    (tp.TemplateElement.Expr, (), {},
     "TemplateElement_Expr.__new__() missing 1 required positional argument: '_0'"),
    (tp.Node.SelfClosing, (1, 2, 3, 4), {},
     "Node_SelfClosing.__new__() missing 1 required positional argument: 'contains_fills'"),
    (i18n.CatalogCompiler, (1,), {},
     "CatalogCompiler.__new__() takes 0 positional arguments but 1 was given"),
    (ht.transform_html, tuple(range(6)), {},
     "transform_html() takes from 3 to 5 positional arguments but 6 were given"),
    (ht.mark_html, ("a",), {},
     "mark_html() missing 2 required positional arguments: 'root_attributes' and "
     "'placeholder_attr'"),
    (_native.safe_eval.safe_eval, (), {},
     "safe_eval() missing 1 required positional argument: 'source'"),
    (_native.safe_eval.safe_eval, ("x",), {"sauce": 1},
     "safe_eval() got an unexpected keyword argument 'sauce'"),
    (tp.parse_template, ("x",), {"input": "y"},
     "parse_template() got multiple values for argument 'input'"),
    (i18n.CatalogCompiler().analyze_source, ("p",), {},
     "CatalogCompiler.analyze_source() missing 1 required positional argument: 'source'"),
]


@pytest.mark.parametrize("function,args,kwargs,message", BINDING_ERRORS)
def test_binding_errors(function, args, kwargs, message):
    with pytest.raises(TypeError) as info:
        function(*args, **kwargs)
    assert type(info.value) is TypeError
    assert str(info.value) == message


class FakeNumpyBool:
    """Stands in for numpy.bool_: the binder recognises it by module and name."""

    def __init__(self, value):
        self.value = value

    def __bool__(self):
        return self.value


FakeNumpyBool.__module__ = "numpy"
FakeNumpyBool.__name__ = FakeNumpyBool.__qualname__ = "bool_"


class FailingLen(list):
    def __len__(self):
        raise RuntimeError("len is only a hint")


class HugeLen(list):
    def __len__(self):
        return sys.maxsize


class FailingIteration(list):
    def __iter__(self):
        raise ValueError("iteration failed")


class TypeErrorSubclass(TypeError):
    pass


class FailingIterationWithTypeErrorSubclass(list):
    def __iter__(self):
        raise TypeErrorSubclass("not prefixed")


CONVERSION_ERRORS = [
    # (callable, args, kwargs, exception type, message; None: any message)
    (tf.finish_embedded_format, ("x", []), {}, TypeError,
     "argument 'plan': 'str' object cannot be cast as '_EmbeddedFormatPlan'"),
    (tf.format_template, (3,), {}, TypeError,
     "argument 'source': 'int' object cannot be cast as 'str'"),
    (ht.transform_html, ("x", "ab", []), {}, TypeError,
     "argument 'root_attributes': Can't extract `str` to `Vec`"),
    (ht.transform_html, ("x", (i for i in []), []), {}, TypeError,
     "argument 'root_attributes': 'generator' object cannot be cast as 'Sequence'"),
    (ht.transform_html, ("x", {"a": 1}, []), {}, TypeError,
     "argument 'root_attributes': 'dict' object cannot be cast as 'Sequence'"),
    (ht.transform_html, ("x", None, []), {}, TypeError,
     "argument 'root_attributes': 'NoneType' object cannot be cast as 'Sequence'"),
    (ht.transform_html, ("x", [], [1]), {}, TypeError,
     "argument 'all_attributes': 'int' object cannot be cast as 'str'"),
    (ht.transform_html, ("x", [], [], 1), {}, TypeError,
     "argument 'check_end_names': 'int' object cannot be cast as 'bool'"),
    (ht.transform_html, ("x", [], []),
     {"track_added_attributes_for_tags_with_this_attribute": 5}, TypeError,
     "argument 'track_added_attributes_for_tags_with_this_attribute': "
     "'int' object cannot be cast as 'str'"),
    (ht.mark_html, ("x", [], b"p"), {}, TypeError,
     "argument 'placeholder_attr': 'bytes' object cannot be cast as 'str'"),
    (tp.compile_template, ("x",), {}, TypeError,
     "argument 'template': 'str' object cannot be cast as 'Template'"),
    (tp.parse_template, ("x",), {"user_rules": []}, TypeError,
     "argument 'user_rules': 'list' object cannot be cast as 'dict'"),
    (tp.parse_template, ("x",), {"user_rules": {"a": 1}}, TypeError,
     "argument 'user_rules': 'int' object cannot be cast as 'TagRules'"),
    (tp.parse_template, ("x", 1), {}, TypeError,
     "argument 'lang': 'int' object cannot be cast as 'str'"),
    # Only exact TypeErrors get the prefix.
    (_native.safe_eval.safe_eval, ("\ud800",), {}, UnicodeEncodeError, None),
    (ht.transform_html, ("x", FailingIteration(), []), {}, ValueError, "iteration failed"),
    (ht.transform_html, ("x", FailingIterationWithTypeErrorSubclass(), []), {},
     TypeErrorSubclass, "not prefixed"),
]


@pytest.mark.parametrize("function,args,kwargs,error,message", CONVERSION_ERRORS)
def test_conversion_errors(function, args, kwargs, error, message):
    with pytest.raises(error) as info:
        function(*args, **kwargs)
    assert type(info.value) is error
    if message is not None:
        assert str(info.value) == message


ACCEPTED = [
    # Arguments that convert; the call then reaches its (possibly missing) core.
    (ht.transform_html, ("x", ["a"], ("b",)), {}),
    (ht.transform_html, ("x", FailingLen(["a"]), []), {}),
    (ht.transform_html, ("x", HugeLen(["a"]), []), {}),
    (ht.transform_html, ("x", [], [], None, None), {}),
    (ht.transform_html, ("x", [], [], True, "data-id"), {}),
    (ht.transform_html, ("x", [], [], FakeNumpyBool(True)), {}),
    (ht.transform_html, (), {"html": "x", "root_attributes": [], "all_attributes": [],
                             "check_end_names": False}),
    (ht.mark_html, ("x", range(0), "p"), {}),
    (tp.parse_template, ("x", None, None), {}),
    (tp.parse_template, ("x", "python", {}), {}),
]


@pytest.mark.parametrize("function,args,kwargs", ACCEPTED)
def test_accepted_arguments(function, args, kwargs):
    try:
        function(*args, **kwargs)
    except NotImplementedError:
        pass
