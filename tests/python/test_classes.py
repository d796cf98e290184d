"""SafetyLimits and the read-only views of a report."""

import inspect
import sys

import pytest

import vellox
from vellox import FailureCategory, ValidationProfile

MAX = 18446744073709551615
DEFAULTS = {
    "max_input_size": 268435456,
    "max_decoded_stream_size": 33554432,
    "max_total_decoded_content_size": 268435456,
    "max_form_invocations": 10000,
    "max_object_count": 1000000,
    "max_reference_depth": 256,
    "max_xref_revisions": 1024,
    "max_table_span": 1024,
    "max_table_grid_rows": 1024,
    "max_table_grid_columns": 1024,
    "max_table_grid_cells": 1000000,
    "max_unicode_cmap_mappings": 1000000,
}


def test_safety_limits_defaults_and_constants():
    for limits in (vellox.SafetyLimits(), vellox.SafetyLimits(max_input_size=None)):
        assert {name: getattr(limits, name) for name in DEFAULTS} == DEFAULTS
    for name, value in DEFAULTS.items():
        assert getattr(vellox.SafetyLimits, "DEFAULT_" + name.upper()) == value
    assert repr(vellox.SafetyLimits()) == "SafetyLimits(" + ", ".join(f"{k}={v}" for k, v in DEFAULTS.items()) + ")"
    assert str(inspect.signature(vellox.SafetyLimits)) == "(*, " + ", ".join(f"{k}=None" for k in DEFAULTS) + ")"


def test_safety_limits_unlimited():
    limits = vellox.SafetyLimits.unlimited()
    assert all(getattr(limits, name) == MAX for name in DEFAULTS)
    assert vellox.SafetyLimits.unlimited.__doc__ == "Disable all configurable safety limits. Use only with trusted files."
    assert str(inspect.signature(vellox.SafetyLimits.unlimited)) == "()"


@pytest.mark.parametrize(
    "kwargs, error",
    [({"max_input_size": -1}, OverflowError), ({"max_object_count": MAX + 1}, OverflowError),
     ({"max_input_size": "1"}, TypeError), ({"max_input_size": 1.5}, TypeError), ({"bogus": 1}, TypeError)],
)
def test_safety_limits_conversion_errors(kwargs, error):
    with pytest.raises(error) as raised:
        vellox.SafetyLimits(**kwargs)
    assert next(iter(kwargs)) in str(raised.value)


def test_safety_limits_no_positional_arguments():
    with pytest.raises(TypeError):
        vellox.SafetyLimits(1024)


def test_safety_limits_attributes():
    limits = vellox.SafetyLimits(max_table_span=0, max_object_count=MAX)
    assert (limits.max_table_span, limits.max_object_count) == (0, MAX)
    limits.max_input_size = 7
    assert limits.max_input_size == 7
    with pytest.raises(TypeError):
        limits.max_input_size = None
    with pytest.raises(OverflowError):
        limits.max_input_size = -5
    with pytest.raises((TypeError, AttributeError)):
        del limits.max_input_size
    assert limits.max_input_size == 7


def test_limits_are_copied_at_call_time(minimal_pdf):
    limits = vellox.SafetyLimits(max_input_size=len(minimal_pdf))
    report = vellox.validate_pdf_bytes(minimal_pdf, profile="1b", limits=limits)
    limits.max_input_size = 1
    assert report.document.page_count == 3


def test_report_views(minimal_pdf):
    report = vellox.validate_pdf_bytes(minimal_pdf, profile="2b")
    assert report.source is None
    assert report.profile is ValidationProfile.PDFA_2B
    assert isinstance(report.is_compliant, bool)
    document = report.document
    assert (document.version, document.encrypted, document.page_count) == ("1.7", False, 3)
    assert repr(document) == f'PdfDocument(version="1.7", encrypted=false, page_count=3, object_count={document.object_count})'
    rules = report.rules
    assert rules.total == 144 and rules.passed + rules.failed == 144
    assert repr(rules) == f"ValidationCounts(total=144, passed={rules.passed}, failed={rules.failed})"
    assert repr(report.checks) == f"ValidationCheckCounts(failed={report.checks.failed})"
    failures = report.failures
    assert repr(report) == (f'ValidationReport(profile="2b", is_compliant={str(report.is_compliant).lower()}, '
                            f"failures={len(failures)})")
    assert report.failures is not report.failures
    failures.append("x")
    assert len(report.failures) == len(failures) - 1
    assert str(report).startswith("PDF/A validation\nProfile: PDF/A-2b\n")
    assert report.to_json().startswith('{"profile":"2b","compliant":')


def test_failure_views():
    # A PDF/UA-1 file without XMP fails the identification and title rules.
    data = vellox.validate_pdf_bytes(_pdfua_without_metadata(), profile="ua1")
    failures = data.failures
    assert failures, "expected identification failures"
    first = failures[0]
    assert first.category in (FailureCategory.METADATA, FailureCategory.CONFORMANCE)
    assert repr(first).startswith(f'ValidationFailure(rule_id="{first.rule_id}", category=')
    for failure in failures:
        if failure.object_id is not None:
            assert repr(failure.object_id) == f"PdfObjectId({failure.object_id.object_number}, {failure.object_id.generation})"


def _pdfua_without_metadata():
    from conftest import document

    return document(1)


def test_quoted_form_in_repr(minimal_pdf):
    # A profile declaration with a quote in it surfaces in the ProfileError
    # message; reprs of failures escape the same way.
    from conftest import document, xmp_packet

    packet = xmp_packet('xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/" pdfaid:part="x&quot;y" pdfaid:conformance="B"')
    with pytest.raises(vellox.ProfileError) as raised:
        vellox.validate_pdf_bytes(document(1, xmp=packet))
    assert str(raised.value).endswith('pdfaid:part value "x\\"y" is not an integer')


def test_enum_module_is_imported_on_use(minimal_pdf, monkeypatch):
    report = vellox.validate_pdf_bytes(minimal_pdf, profile="1b")
    monkeypatch.setitem(sys.modules, "vellox._enums", None)
    with pytest.raises(ImportError):
        report.profile
    assert report.document.page_count == 3
    with pytest.raises(ImportError):
        vellox.validate_pdf_bytes(minimal_pdf, profile="1b")
    with pytest.raises(vellox.ProfileError):
        vellox.validate_pdf_bytes(minimal_pdf)  # no profile argument: nothing to import
