"""Concurrent calls, and the command line."""

import json
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import vellox
from conftest import PDFA1B_XMP, document


def test_concurrent_calls_give_identical_results(minimal_pdf):
    inputs = [document(n) for n in (1, 2, 5)] + [minimal_pdf]

    def run(data):
        report = vellox.validate_pdf_bytes(data, profile="ua1")
        return report.to_json(), vellox.is_pdf_compliant_bytes(data, profile="2b")

    expected = [run(data) for data in inputs]
    with ThreadPoolExecutor(max_workers=8) as pool:
        for _ in range(5):
            results = list(pool.map(run, inputs * 4))
            assert results == expected * 4


def _cli(*args):
    return subprocess.run([sys.executable, "-m", "vellox", *args], capture_output=True, text=True)


def test_cli_exit_status_and_json(tmp_path):
    good = tmp_path / "good.pdf"
    good.write_bytes(document(1, xmp=PDFA1B_XMP))
    broken = tmp_path / "broken.pdf"
    broken.write_bytes(b"not a pdf at all")

    text = _cli(str(good), "--profile", "1b")
    assert text.stdout.startswith("PDF/A validation\nProfile: PDF/A-1b\n")
    assert text.returncode in (0, 1)

    both = _cli(str(good), str(broken), "--json", "--profile", "1b")
    assert both.returncode == 2
    records = {record["file"]: record for record in map(json.loads, both.stdout.splitlines())}
    assert records[str(good)]["profile"] == "1b"
    assert records[str(broken)]["error"]["kind"] == "parser"
    assert records[str(broken)]["error"]["message"].startswith("PDF parser rejected the input")
    assert "errors: parser 1" in both.stderr

    missing = _cli(str(tmp_path / "absent.pdf"))
    assert missing.returncode == 2 and "(os error 2)" in missing.stderr

    lazy = _cli(str(good), "--lazy", "--profile", "1b")
    assert lazy.stdout.strip() in (f"{good}: compliant", f"{good}: not compliant")

    bad_profile = _cli(str(good), "--profile", "9z")
    assert bad_profile.returncode == 2 and "unknown validation profile: 9z" in bad_profile.stderr
