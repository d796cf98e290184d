"""Interactive features and embedded files through the Python surface."""

import io

import pikepdf
import pytest

import vellox


def _embedding(f_name: str, encrypted: bool) -> bytes:
    pdf = pikepdf.new()
    pdf.add_blank_page()
    stream = pdf.make_stream(b"%PDF-1.4 embedded", Type=pikepdf.Name.EmbeddedFile)
    spec = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Filespec, F=pikepdf.String(f_name),
                                                UF=pikepdf.String("a.pdf"), EF=pikepdf.Dictionary(F=stream)))
    pdf.Root.Names = pikepdf.Dictionary(EmbeddedFiles=pikepdf.Dictionary(Names=pikepdf.Array(["a", spec])))
    out = io.BytesIO()
    save = {"encryption": pikepdf.Encryption(owner="o", user="", R=6)} if encrypted else {}
    pdf.save(out, **save)
    return out.getvalue()


@pytest.mark.parametrize("encrypted", [False, True])
def test_file_spec_names_are_read_decrypted(encrypted):
    # An empty string stays empty once decrypted, and a name stays a name.
    for f_name, fails in (("", True), ("a.pdf", False)):
        report = vellox.validate_pdf_bytes(_embedding(f_name, encrypted), profile="ua1")
        failure = [f for f in report.failures if f.rule_id == "PDFUA1-FILE-SPEC-F-AND-UF-001"]
        assert len(failure) == (1 if fails else 0), [f.rule_id for f in report.failures]
        if fails:
            assert failure[0].message == "embedded-file specification is missing or has an empty /F or /UF"


def test_embedded_file_that_is_not_pdfa():
    report = vellox.validate_pdf_bytes(_embedding("a.pdf", False), profile="2b")
    assert "PDFA2B-EMBEDDED-FILE-PDFA-001" in [f.rule_id for f in report.failures]
    report = vellox.validate_pdf_bytes(_embedding("a.pdf", False), profile="1b")
    assert "PDFA1B-FILE-SPEC-EMBEDDED-FILE-001" in [f.rule_id for f in report.failures]
