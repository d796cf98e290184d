"""Batch runs: worker isolation, folder walking, resuming, closed pipes."""

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

import vellox
from vellox import __main__ as cli
from vellox import _batch
from conftest import PDFA1B_XMP, document

MISBEHAVING_WORKER = Path(__file__).with_name("misbehaving_worker.py")


@pytest.fixture
def misbehaving_workers(monkeypatch):
    monkeypatch.setattr(_batch, "_worker_command", lambda: [sys.executable, str(MISBEHAVING_WORKER)])


def _records(text):
    return [json.loads(line) for line in text.splitlines()]


def test_a_crash_or_a_hang_costs_one_file(tmp_path, misbehaving_workers):
    good = document(1, xmp=PDFA1B_XMP)
    for name in ("a.pdf", "crash.pdf", "hang.pdf", "b.pdf", "crash-again.pdf", "c.pdf"):
        (tmp_path / name).write_bytes(good)
    (tmp_path / "broken.pdf").write_bytes(b"%PDF-1.4\nnot really")

    results = {Path(r.path).name: r for r in vellox.validate_batch([tmp_path], profile="1b", jobs=2, timeout=2)}
    assert sorted(results) == ["a.pdf", "b.pdf", "broken.pdf", "c.pdf", "crash-again.pdf", "crash.pdf", "hang.pdf"]
    kinds = {name: r.error_kind for name, r in results.items()}
    assert kinds == {"a.pdf": None, "b.pdf": None, "c.pdf": None, "broken.pdf": "parser",
                     "crash.pdf": "crash", "crash-again.pdf": "crash", "hang.pdf": "timeout"}
    assert "SIGSEGV" in results["crash.pdf"].error_message
    assert results["hang.pdf"].error_message == "validation did not finish within 2 seconds"
    assert results["hang.pdf"].record["error"] == {
        "kind": "operational", "rule": "timeout", "message": "validation did not finish within 2 seconds"}
    assert results["a.pdf"].record == json.loads(vellox.validate_pdf(str(tmp_path / "a.pdf"), profile="1b").to_json())


def test_command_line_reports_crashes_and_timeouts(tmp_path, misbehaving_workers, capsys):
    (tmp_path / "ok.pdf").write_bytes(document(1, xmp=PDFA1B_XMP))
    (tmp_path / "crash.pdf").write_bytes(b"")
    (tmp_path / "hang.pdf").write_bytes(b"")
    status = cli.main([str(tmp_path), "--json", "--jobs", "2", "--timeout", "1"])
    out, err = capsys.readouterr()
    records = {Path(r["file"]).name: r for r in _records(out)}
    assert status == 2
    assert records["crash.pdf"]["error"]["rule"] == "crash"
    assert records["hang.pdf"]["error"]["rule"] == "timeout"
    assert "error" not in records["ok.pdf"]
    assert "3 files" in err and "crash 1" in err and "timeout 1" in err


def test_folders_are_walked_in_order_once(tmp_path):
    pdf = document(1)
    for name in ("b/x.pdf", "b/Upper.PDF", "a.pdf", "c/d/e.pdf", "b/notes.txt", "empty.pdf"):
        path = tmp_path / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(b"" if name in ("empty.pdf", "b/notes.txt") else pdf)
    (tmp_path / "c" / "d" / "up").symlink_to(tmp_path)  # a loop back to the top
    (tmp_path / "link-to-b").symlink_to(tmp_path / "b")  # b is walked once
    (tmp_path / "gone.pdf").symlink_to(tmp_path / "missing")

    names = [os.path.relpath(p, tmp_path) for p in vellox.find_pdf_files([tmp_path, tmp_path / "a.pdf"])]
    assert names == ["a.pdf", "b/Upper.PDF", "b/x.pdf", "c/d/e.pdf", "empty.pdf", "gone.pdf"]

    results = {os.path.relpath(r.path, tmp_path): r for r in vellox.validate_batch([tmp_path], profile="ua1", jobs=2)}
    assert results.keys() == set(names)
    assert results["empty.pdf"].error_kind == "parser"
    assert results["gone.pdf"].error_kind == "input_io"
    assert results["gone.pdf"].error_message.endswith("(os error 2)")
    assert results["a.pdf"].error_kind is None


def test_resume_skips_recorded_files_and_repairs_a_cut_last_line(tmp_path, capsys):
    folder = tmp_path / "in"
    folder.mkdir()
    for name in ("a.pdf", "b.pdf", "c.pdf"):
        (folder / name).write_bytes(document(1))
    output = tmp_path / "out.jsonl"
    assert cli.main([str(folder), "--profile", "ua1", "--output", str(output), "--jobs", "1"]) == 1
    lines = output.read_bytes().splitlines(keepends=True)
    assert len(lines) == 3
    # The run stopped while writing c's record; a new file arrived; a's
    # file changed (it must not be validated again).
    kept = b"".join(lines[:2])
    output.write_bytes(kept + lines[2][: len(lines[2]) // 2])
    (folder / "d.pdf").write_bytes(document(2))
    (folder / "a.pdf").write_bytes(b"garbage")
    capsys.readouterr()

    assert cli.main([str(folder), "--profile", "ua1", "--output", str(output), "--resume"]) == 1
    data = output.read_bytes()
    assert data.startswith(kept)
    records = _records(data.decode())
    assert sorted(Path(r["file"]).name for r in records) == ["a.pdf", "b.pdf", "c.pdf", "d.pdf"]
    assert all("error" not in r for r in records)
    assert "2 recorded by an earlier run" in capsys.readouterr().err

    with pytest.raises(SystemExit):
        cli.main([str(folder), "--resume"])  # --resume needs --output
    # Without --resume, results already written are not overwritten.
    assert cli.main([str(folder), "--output", str(output)]) == 2
    assert output.read_bytes() == data
    assert "add --resume" in capsys.readouterr().err


def test_closed_pipe_ends_the_run_quietly(tmp_path):
    pdf = document(1)
    for i in range(150):
        (tmp_path / f"{i:03}.pdf").write_bytes(pdf)
    process = subprocess.Popen([sys.executable, "-m", "vellox", str(tmp_path), "--json", "--profile", "ua1"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    first = process.stdout.readline()
    process.stdout.close()  # what `| head -1` does
    err = process.stderr.read()
    assert process.wait(timeout=60) in (0, 1)
    assert json.loads(first)["file"].endswith(".pdf")
    assert b"Traceback" not in err and b"Error" not in err


def test_batch_arguments_are_checked_before_any_work(tmp_path):
    with pytest.raises(ValueError, match="unknown validation profile: 9z"):
        vellox.validate_batch([tmp_path], profile="9z")
    with pytest.raises(ValueError):
        vellox.validate_batch([tmp_path], jobs=0)
    with pytest.raises(TypeError):
        vellox.validate_batch([tmp_path], limits={"max_input_size": 1})
    # Limits reach the workers.
    (tmp_path / "a.pdf").write_bytes(document(1))
    (result,) = vellox.validate_batch([tmp_path], profile="ua1", limits=vellox.SafetyLimits(max_input_size=10))
    assert result.error_kind == "safety_limit"
    assert "exceeding the 10-byte limit" in result.error_message
