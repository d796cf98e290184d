"""Fixture builders: tiny PDF files written byte by byte."""

from __future__ import annotations

import pytest

BINARY_COMMENT = b"%\xe2\xe3\xcf\xd3\n"


def build_pdf(objects: list[bytes], *, header: bytes = b"%PDF-1.7\n" + BINARY_COMMENT, trailer: bytes = b"",
              root: int = 1) -> bytes:
    """A PDF with the given object bodies (numbered from 1) and a correct
    cross-reference table."""
    out = bytearray(header)
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root %d 0 R " % (len(objects) + 1, root) + trailer + b" >>\n"
    out += b"startxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


def xmp_packet(properties: str) -> bytes:
    return (
        '<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>'
        '<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
        f'<rdf:Description rdf:about="" {properties}/>'
        "</rdf:RDF></x:xmpmeta>"
        '<?xpacket end="w"?>'
    ).encode()


def document(pages: int = 1, *, xmp: bytes | None = None, catalog_extra: bytes = b"",
             trailer: bytes = b"/ID [<00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF>]",
             header: bytes = b"%PDF-1.7\n" + BINARY_COMMENT) -> bytes:
    kids = b" ".join(b"%d 0 R" % (3 + i) for i in range(pages))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R " + (b"/Metadata %d 0 R " % (3 + pages) if xmp else b"") + catalog_extra + b">>",
        b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % pages,
    ]
    objects += [b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"] * pages
    if xmp:
        objects.append(b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n" % len(xmp) + xmp + b"\nendstream")
    return build_pdf(objects, trailer=trailer, header=header)


PDFA1B_XMP = xmp_packet('xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/" pdfaid:part="1" pdfaid:conformance="B"')
PDFUA1_XMP = xmp_packet('xmlns:pdfuaid="http://www.aiim.org/pdfua/ns/id/" pdfuaid:part="1"')


@pytest.fixture
def minimal_pdf() -> bytes:
    return document(3)


@pytest.fixture
def pdfa1b_pdf() -> bytes:
    return document(1, xmp=PDFA1B_XMP)


@pytest.fixture
def pdf_file(tmp_path, minimal_pdf):
    path = tmp_path / "minimal.pdf"
    path.write_bytes(minimal_pdf)
    return path
