"""Validating on a Dask cluster of two worker processes on the loopback
interface."""

from pathlib import Path

import pytest
from distributed import Client, LocalCluster

import vellox
import vellox.dask
from conftest import PDFA1B_XMP, document


def test_records_come_back_in_file_order(tmp_path):
    (tmp_path / "sub").mkdir()
    names = ["a.pdf", "broken.pdf", "sub/c.pdf", "sub/d.PDF", "z.pdf"]
    for name in names:
        (tmp_path / name).write_bytes(b"garbage" if name == "broken.pdf" else document(1, xmp=PDFA1B_XMP))

    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        records = vellox.dask.validate_paths([tmp_path], client=client, profile="PDF/A-1b", chunk_size=2)
        with pytest.raises(ValueError, match="unknown validation profile"):
            vellox.dask.validate_paths([tmp_path], client=client, profile="9z")

    assert [str(Path(r["file"]).relative_to(tmp_path)) for r in records] == names
    assert records[1]["error"]["rule"] == "parser"
    expected = vellox.validate_pdf(str(tmp_path / "a.pdf"), profile="1b")
    assert records[0]["compliant"] == expected.is_compliant and records[0]["profile"] == "1b"
