"""The shape of the extension module: exports, exceptions, signatures."""

import inspect

import _vellox
import pytest

import vellox

EXPORTS = [
    "ValidationError", "ParseError", "SafetyLimitError", "ProfileError", "SafetyLimits", "PdfObjectId",
    "ValidationFailure", "ValidationCounts", "ValidationCheckCounts", "PdfDocument", "ValidationReport",
    "is_pdf_compliant", "is_pdf_compliant_bytes", "validate_pdf", "validate_pdf_bytes",
]


def test_all_lists_exports_in_order():
    assert _vellox.__all__ == EXPORTS
    assert _vellox.__doc__ == ""
    for name in EXPORTS:
        assert getattr(vellox, name) is getattr(_vellox, name)


@pytest.mark.parametrize(
    "name, base",
    [("ValidationError", Exception), ("ParseError", _vellox.ValidationError),
     ("SafetyLimitError", _vellox.ValidationError), ("ProfileError", _vellox.ValidationError)],
)
def test_exception_types(name, base):
    cls = getattr(_vellox, name)
    assert cls.__bases__ == (base,)
    assert f"{cls.__module__}.{cls.__qualname__}" == f"_vellox.{name}"
    assert str(cls("boom")) == "boom"


@pytest.mark.parametrize("name, first", [("validate_pdf", "path"), ("validate_pdf_bytes", "data"),
                                         ("is_pdf_compliant", "path"), ("is_pdf_compliant_bytes", "data")])
def test_function_signatures(name, first):
    signature = inspect.signature(getattr(_vellox, name))
    assert str(signature) == f"({first}, *, profile=None, limits=None)"


def test_views_cannot_be_constructed():
    for name in ["ValidationReport", "ValidationFailure", "ValidationCounts", "ValidationCheckCounts",
                 "PdfDocument", "PdfObjectId"]:
        with pytest.raises(TypeError):
            getattr(_vellox, name)()
