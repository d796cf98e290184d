"""Graphics-state dictionaries the content never uses are still inspected,
wherever the file keeps them."""

import io

import pikepdf
import pytest

import vellox
from conftest import build_pdf


def _unused_state_document(*, object_streams: bool, encrypted: bool = False) -> bytes:
    pdf = pikepdf.new()
    pdf.add_blank_page()
    # No /Type: only the resource sub-dictionary says what it is.
    state = pdf.make_indirect(pikepdf.Dictionary(HTP=pikepdf.Array([0, 0]), TR=pikepdf.Name.Identity))
    pdf.pages[0].obj.Resources = pikepdf.Dictionary(ExtGState=pikepdf.Dictionary(GS0=state))
    out = io.BytesIO()
    mode = pikepdf.ObjectStreamMode.generate if object_streams else pikepdf.ObjectStreamMode.disable
    save = {"object_stream_mode": mode}
    if encrypted:
        save["encryption"] = pikepdf.Encryption(owner="owner", user="", R=4)
    pdf.save(out, **save)
    return out.getvalue()


def _escaped_name_document() -> bytes:
    # /ExtG#53tate is /ExtGState with one letter escaped (ISO 32000-1 7.3.5).
    return build_pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Resources << /ExtG#53tate << /GS0 4 0 R >> >> >>",
        b"<< /HTP [0 0] /TR /Identity >>",
    ])


@pytest.mark.parametrize(
    "data",
    [_unused_state_document(object_streams=False), _unused_state_document(object_streams=True),
     _unused_state_document(object_streams=True, encrypted=True), _escaped_name_document()],
    ids=["plain", "object-streams", "encrypted", "escaped-name"],
)
def test_unused_extgstate_halftone_phase(data):
    rules = [f.rule_id for f in vellox.validate_pdf_bytes(data, profile="2b").failures]
    assert "PDFA2B-EXTGSTATE-HTP-001" in rules
    # Unused, the transfer function is not judged; PDF/A-1 has no HTP rule.
    assert "PDFA2B-EXTGSTATE-TR-001" not in rules
    assert not [f for f in vellox.validate_pdf_bytes(data, profile="1b").failures if "HTP" in f.rule_id]
