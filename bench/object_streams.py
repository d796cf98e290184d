"""Time and peak memory on object-dense files, next to the memory bound.

    .venv/bin/python bench/object_streams.py [--objects 500000] [FILE.pdf ...]

Without file arguments it uses the three files of ../shared/repro (one
object stream of 65,542 objects, intact and with one flipped bit in two
places) when present, and a generated file with --objects small objects in
object streams of 1,000 objects each. For each file it prints the CPU time
and wall time of one exhaustive validation (PDF/A-2b) in a fresh process,
its peak resident memory, and that peak as a share of the bound 3 x file
size + 64 MB + 1 KB per object.
"""

from __future__ import annotations

import argparse
import pathlib
import subprocess
import sys
import tempfile
import zlib

HERE = pathlib.Path(__file__).resolve().parent
REPRO = HERE.parent.parent / "shared" / "repro"

# The peak is read from /proc (VmHWM), which starts afresh at exec.
RUN = """
import resource, sys, time, vellox
started = time.monotonic()
objects = 0
try:
    report = vellox.validate_pdf(sys.argv[1], profile="2b")
    objects = report.document.object_count
    outcome = "%d failures" % len(report.failures)
except vellox.ValidationError as error:
    outcome = type(error).__name__
wall = time.monotonic() - started
usage = resource.getrusage(resource.RUSAGE_SELF)
with open("/proc/self/status") as status:
    peak = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
print(wall, usage.ru_utime + usage.ru_stime, peak, objects, outcome)
"""


def write_object_dense(path: pathlib.Path, count: int, per_stream: int = 1000) -> None:
    """Catalog and pages as plain objects, `count` small dictionaries in
    object streams, found through a cross-reference stream."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    entries: dict[int, tuple[int, int, int]] = {}  # number -> (type, field 2, field 3)

    def plain(number: int, body: bytes) -> None:
        entries[number] = (1, len(out), 0)
        out.extend(b"%d 0 obj\n" % number + body + b"\nendobj\n")

    plain(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    plain(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    plain(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
    next_number = 4
    small = list(range(next_number, next_number + count))
    stream_number = next_number + count
    for start in range(0, count, per_stream):
        numbers = small[start:start + per_stream]
        bodies = [b"<< /K %d /V [%d 0.5 (s)] >>" % (n, n % 97) for n in numbers]
        offsets, position = [], 0
        for body in bodies:
            offsets.append(position)
            position += len(body) + 1
        header = b" ".join(b"%d %d" % (n, o) for n, o in zip(numbers, offsets)) + b"\n"
        data = zlib.compress(header + b"\n".join(bodies) + b"\n")
        for index, n in enumerate(numbers):
            entries[n] = (2, stream_number, index)
        plain(stream_number, b"<< /Type /ObjStm /N %d /First %d /Filter /FlateDecode /Length %d >>\nstream\n"
              % (len(numbers), len(header), len(data)) + data + b"\nendstream")
        stream_number += 1
    xref_number = stream_number
    entries[xref_number] = (1, len(out), 0)
    size = xref_number + 1
    rows = bytearray()
    for n in range(size):
        kind, second, third = entries.get(n, (0, 0, 65535 if n == 0 else 0))
        rows += bytes([kind]) + second.to_bytes(4, "big") + third.to_bytes(2, "big")
    data = zlib.compress(bytes(rows))
    xref_at = len(out)
    out += (b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] /Root 1 0 R /ID [<00> <00>] /Filter /FlateDecode"
            b" /Length %d >>\nstream\n" % (xref_number, size, len(data)) + data + b"\nendstream\nendobj\n")
    out += b"startxref\n%d\n%%%%EOF\n" % xref_at
    path.write_bytes(bytes(out))


def measure(path: pathlib.Path) -> None:
    done = subprocess.run([sys.executable, "-c", RUN, str(path)], capture_output=True, text=True, check=False)
    if done.returncode != 0:
        print(f"{path.name}: run failed: {done.stderr.strip()[-300:]}")
        return
    wall, cpu, peak_kb, objects, *outcome = done.stdout.split()
    size = path.stat().st_size
    bound = 3 * size + 64 * 2**20 + 1024 * int(objects)
    peak = int(peak_kb) * 1024
    print(f"{path.name:40} {size / 2**20:7.1f} MB {int(objects):8d} objects  cpu {float(cpu):6.2f} s"
          f"  wall {float(wall):6.2f} s  peak {peak / 2**20:7.1f} MB  bound {bound / 2**20:7.1f} MB"
          f"  peak/bound {peak / bound:5.2f}  ({' '.join(outcome)})")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("files", nargs="*", type=pathlib.Path)
    parser.add_argument("--objects", type=int, default=500_000)
    arguments = parser.parse_args()
    files = list(arguments.files)
    with tempfile.TemporaryDirectory() as scratch:
        if not files:
            files = sorted(REPRO.glob("*.pdf")) if REPRO.is_dir() else []
            generated = pathlib.Path(scratch) / f"object-dense-{arguments.objects}.pdf"
            write_object_dense(generated, arguments.objects)
            files.append(generated)
        for path in files:
            measure(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
