"""Argument conversion and the mapping of errors onto exceptions."""

import errno
import os
import pathlib

import pytest

import vellox
from vellox import ValidationProfile


def test_only_the_first_parameter_is_positional(minimal_pdf):
    with pytest.raises(TypeError):
        vellox.validate_pdf_bytes(minimal_pdf, "1b")
    with pytest.raises(TypeError):
        vellox.validate_pdf_bytes(minimal_pdf, profile="1b", unknown=1)
    with pytest.raises(TypeError):
        vellox.validate_pdf_bytes(minimal_pdf, data=minimal_pdf)
    with pytest.raises(TypeError):
        vellox.validate_pdf_bytes()
    assert vellox.validate_pdf_bytes(data=minimal_pdf, profile="1b").profile is ValidationProfile.PDFA_1B


@pytest.mark.parametrize("profile", ["pdf/a-2u", "PDF/A-2U", "2u", " 2u ", "PDF_A_2U", ValidationProfile.PDFA_2U])
def test_profile_spellings(minimal_pdf, profile):
    assert vellox.validate_pdf_bytes(minimal_pdf, profile=profile).profile is ValidationProfile.PDFA_2U


@pytest.mark.parametrize("profile", ["ua1", "PDF/UA-1", "pdfua1", "UA-1"])
def test_pdfua_spellings(minimal_pdf, profile):
    assert vellox.validate_pdf_bytes(minimal_pdf, profile=profile).profile is ValidationProfile.PDFUA_1


@pytest.mark.parametrize(
    "profile, error, message",
    [
        (2, TypeError, "profile must be a ValidationProfile, a string, or None"),
        ("2x", ValueError, "unknown validation profile: 2x"),
        (" 2x ", ValueError, "unknown validation profile:  2x "),
        ("pdfua", ValueError, "unknown validation profile: pdfua"),
        ("pdfa", ValueError, "unknown validation profile: pdfa"),
    ],
)
def test_profile_errors(minimal_pdf, profile, error, message):
    with pytest.raises(error) as raised:
        vellox.validate_pdf_bytes(minimal_pdf, profile=profile)
    assert str(raised.value) == message


@pytest.mark.parametrize("data", [bytearray(b"%PDF-1.4"), memoryview(b"%PDF-1.4"), "text", None])
def test_data_must_be_bytes(data):
    with pytest.raises(TypeError, match="data"):
        vellox.validate_pdf_bytes(data, profile="1b")


def test_bytes_subclass_is_accepted(minimal_pdf):
    class Sub(bytes):
        pass

    assert vellox.validate_pdf_bytes(Sub(minimal_pdf), profile="1b").source is None


def test_limits_must_be_safety_limits(minimal_pdf):
    with pytest.raises(TypeError, match="limits"):
        vellox.validate_pdf_bytes(minimal_pdf, profile="1b", limits={"max_input_size": 1})

    class Sub(vellox.SafetyLimits):
        pass

    with pytest.raises(vellox.SafetyLimitError):
        vellox.validate_pdf_bytes(minimal_pdf, profile="1b", limits=Sub(max_input_size=10))


def test_path_forms(pdf_file):
    for path in (str(pdf_file), pdf_file, pathlib.PurePath(pdf_file)):
        assert vellox.validate_pdf(path, profile="1b").source == str(pdf_file)
    with pytest.raises(TypeError, match="path"):
        vellox.validate_pdf(os.fsencode(pdf_file), profile="1b")
    with pytest.raises(TypeError, match="path"):
        vellox.validate_pdf(42, profile="1b")


def test_missing_file(tmp_path):
    with pytest.raises(FileNotFoundError) as raised:
        vellox.validate_pdf(tmp_path / "absent.pdf", profile="1b")
    assert str(raised.value) == f"{os.strerror(errno.ENOENT)} (os error 2)"
    assert not isinstance(raised.value, vellox.ValidationError)


def test_directory_and_unreadable(tmp_path):
    with pytest.raises(OSError) as raised:
        vellox.validate_pdf(tmp_path, profile="1b")
    assert str(raised.value) == f"{os.strerror(errno.EISDIR)} (os error {errno.EISDIR})"
    if os.geteuid() != 0:
        locked = tmp_path / "locked.pdf"
        locked.write_bytes(b"%PDF-1.4")
        locked.chmod(0)
        with pytest.raises(PermissionError):
            vellox.is_pdf_compliant(locked, profile="1b")


def test_nul_in_path():
    with pytest.raises(OSError) as raised:
        vellox.validate_pdf("bad\0name.pdf", profile="1b")
    assert str(raised.value) == "file name contained an unexpected NUL byte"


def test_input_size_limit(minimal_pdf, pdf_file):
    exact = vellox.SafetyLimits(max_input_size=len(minimal_pdf))
    assert vellox.validate_pdf_bytes(minimal_pdf, profile="1b", limits=exact)
    assert vellox.validate_pdf(pdf_file, profile="1b", limits=exact)
    short = vellox.SafetyLimits(max_input_size=len(minimal_pdf) - 1)
    message = f"input is {len(minimal_pdf)} bytes, exceeding the {len(minimal_pdf) - 1}-byte limit"
    for call in (lambda: vellox.validate_pdf_bytes(minimal_pdf, profile="1b", limits=short),
                 lambda: vellox.validate_pdf(pdf_file, profile="1b", limits=short),
                 lambda: vellox.is_pdf_compliant_bytes(minimal_pdf, profile="1b", limits=short)):
        with pytest.raises(vellox.SafetyLimitError) as raised:
            call()
        assert str(raised.value) == message


def test_parse_error_is_a_validation_error():
    with pytest.raises(vellox.ValidationError) as raised:
        vellox.validate_pdf_bytes(b"this is not a PDF", profile="1b")
    assert isinstance(raised.value, vellox.ParseError)
    assert str(raised.value).startswith("PDF parser rejected the input: ")
    with pytest.raises(vellox.ParseError):
        vellox.is_pdf_compliant_bytes(b"", profile="ua1")


def test_missing_profile_declaration(minimal_pdf):
    message = ("document does not declare a PDF/A or PDF/UA validation profile; an explicit profile is required")
    for call in (vellox.validate_pdf_bytes, vellox.is_pdf_compliant_bytes):
        with pytest.raises(vellox.ProfileError) as raised:
            call(minimal_pdf)
        assert str(raised.value) == message
