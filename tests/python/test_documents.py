"""Whole documents through the Python surface: encryption, damaged files and
the normalised document facts."""

import io

import pikepdf
import pytest

import vellox
from conftest import PDFA1B_XMP, build_pdf, document


def _pikepdf_bytes(pdf: pikepdf.Pdf, **save) -> bytes:
    out = io.BytesIO()
    pdf.save(out, **save)
    return out.getvalue()


def _three_pages() -> pikepdf.Pdf:
    pdf = pikepdf.new()
    for _ in range(3):
        pdf.add_blank_page()
    return pdf


@pytest.mark.parametrize("user", ["", "secret"])
def test_encrypted_documents(user):
    data = _pikepdf_bytes(_three_pages(), encryption=pikepdf.Encryption(owner="owner", user=user, R=6))
    report = vellox.validate_pdf_bytes(data, profile="2b")
    assert report.document.encrypted
    assert report.document.page_count == 3
    assert [f.rule_id for f in report.failures].count("PDFA2B-ENCRYPTION-001") == 1
    if user:
        # Undecryptable content: the encryption rule is the only failure.
        assert [f.rule_id for f in report.failures] == ["PDFA2B-ENCRYPTION-001"]
    assert vellox.is_pdf_compliant_bytes(data, profile="1b") is False


def test_encrypted_pdfua_permissions():
    allowed = pikepdf.Permissions(accessibility=True)
    denied = pikepdf.Permissions(accessibility=False)
    # R=3: later revisions always grant the accessibility bit.
    for permissions, expected in ((allowed, 0), (denied, 1)):
        data = _pikepdf_bytes(_three_pages(), encryption=pikepdf.Encryption(owner="o", user="", R=3, aes=False,
                                                                             metadata=False, allow=permissions))
        report = vellox.validate_pdf_bytes(data, profile="ua1")
        assert [f.rule_id for f in report.failures].count("PDFUA1-ENCRYPTION-P-001") == expected


def test_document_facts_match_the_reader():
    pdf = _three_pages()
    data = _pikepdf_bytes(pdf, object_stream_mode=pikepdf.ObjectStreamMode.generate)
    report = vellox.validate_pdf_bytes(data, profile="2b")
    reread = pikepdf.open(io.BytesIO(data))
    assert report.document.page_count == len(reread.pages)
    assert report.document.version == reread.pdf_version
    assert report.document.object_count == len(reread.objects)


def test_missing_root_is_a_finding():
    data = build_pdf([b"<< /Type /Pages /Kids [] /Count 0 >>"], root=9)
    report = vellox.validate_pdf_bytes(data, profile="1b")
    assert report.document.page_count == 0
    assert "PDFA1B-CATALOG-001" in [f.rule_id for f in report.failures]


def test_broken_xref_is_repaired_for_the_reader():
    good = document(2, xmp=PDFA1B_XMP)
    # Shift every object by inserting bytes after the header: all xref
    # offsets are now wrong.
    marker = good.index(b"1 0 obj")
    shifted = good[:marker] + b"% padding comment\n" + good[marker:]
    report = vellox.validate_pdf_bytes(shifted, profile="1b")
    assert report.document.page_count == 2


@pytest.mark.parametrize("data", [b"", b"%PDF-", b"\x00" * 64, b"%PDF-1.4\n1 0 obj\n<<", b"garbage " * 100])
def test_hopeless_input_is_a_parse_error(data):
    with pytest.raises(vellox.ParseError) as raised:
        vellox.validate_pdf_bytes(data, profile="1b")
    assert str(raised.value).startswith("PDF parser rejected the input: ")


def _object_stream_document() -> tuple[bytes, int, int]:
    """Three pages with every dictionary in one object stream; the offsets of
    that stream's stored data and its length."""
    data = _pikepdf_bytes(_three_pages(), object_stream_mode=pikepdf.ObjectStreamMode.generate,
                          compress_streams=True)
    marker = data.index(b"/ObjStm")
    start = data.index(b"stream\n", marker) + len(b"stream\n")
    end = data.index(b"endstream", start)
    return data, start, end


def test_damaged_object_stream_leaves_its_objects_missing():
    data, start, end = _object_stream_document()
    intact = vellox.validate_pdf_bytes(data, profile="2b")
    assert intact.document.page_count == 3
    # Compressed bytes that no longer inflate: the catalog, the page tree and
    # the pages in that stream are missing, which is a finding, not an error.
    damaged = data[:start] + bytes(b ^ 0x5A for b in data[start:end]) + data[end:]
    report = vellox.validate_pdf_bytes(damaged, profile="2b")
    assert report.document.page_count == 0
    assert report.document.object_count == intact.document.object_count
    assert "PDFA2B-CATALOG-001" in [f.rule_id for f in report.failures]
    assert vellox.is_pdf_compliant_bytes(damaged, profile="2b") is False


def test_object_stream_beyond_the_decode_limit_is_a_safety_limit():
    data, _, _ = _object_stream_document()
    with pytest.raises(vellox.SafetyLimitError):
        vellox.validate_pdf_bytes(data, profile="2b", limits=vellox.SafetyLimits(max_decoded_stream_size=16))
