"""End-to-end speed and memory on large documents, next to `qpdf --check`.

    .venv/bin/python bench/documents.py [--runs 3] [FILE.pdf ...]

Without file arguments it uses the two exports in ../shared/perf (when
present) and two documents it generates: one with many image streams
(tens of MB) and one with many small pages. For each file it prints the
median wall time of `validate_pdf` (exhaustive), `is_pdf_compliant` (lazy)
and `qpdf --check`, the ratios to qpdf, and the peak resident memory of a
fresh process doing one exhaustive validation. Targets: exhaustive at most
1x qpdf --check, lazy at most 0.5x, peak memory at most 3x the file size +
64 MB.
"""

from __future__ import annotations

import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zlib

HERE = pathlib.Path(__file__).resolve().parent
PERF = HERE.parent.parent / "shared" / "perf"

# The peak is read from /proc (VmHWM), which starts afresh at exec; the
# rusage figure would include the parent's memory from before the fork.
PEAK_SCRIPT = """
import sys, vellox
try:
    vellox.validate_pdf(sys.argv[1], profile=sys.argv[2])
except vellox.ValidationError as error:
    print("error:", error, file=sys.stderr)
with open("/proc/self/status") as status:
    print(next(line.split()[1] for line in status if line.startswith("VmHWM:")))
"""


def write_pdf(path: pathlib.Path, objects: list[bytes]) -> None:
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R /ID [<00> <00>] >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    path.write_bytes(bytes(out))


def stream(dictionary: bytes, data: bytes) -> bytes:
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def generated_images(path: pathlib.Path, pages: int = 400, image_side: int = 256) -> None:
    """Pages each painting one Flate-compressed RGB image of noise-like data."""
    objects: list[bytes] = [b"<< /Type /Catalog /Pages 2 0 R >>", b""]
    kids = []
    seed = 1
    for page in range(pages):
        pixels = bytearray()
        for _ in range(image_side * image_side * 3 // 4):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            pixels += seed.to_bytes(4, "little")
        image = len(objects) + 1
        objects.append(stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                              b"/BitsPerComponent 8 /Filter /FlateDecode" % (image_side, image_side),
                              zlib.compress(bytes(pixels), 1)))
        content = len(objects) + 1
        objects.append(stream(b"/Filter /FlateDecode",
                              zlib.compress(b"q 500 0 0 500 50 50 cm /Im0 Do Q BT /F1 12 Tf 72 720 Td (Page %d) Tj ET"
                                            % page)))
        kids.append(len(objects) + 1)
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                       b"/Resources << /XObject << /Im0 %d 0 R >> >> >>" % (content, image))
    objects[1] = b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) + b"] /Count %d >>" % len(kids)
    write_pdf(path, objects)


def generated_pages(path: pathlib.Path, pages: int = 20000) -> None:
    """Many small pages with short text content streams."""
    objects: list[bytes] = [b"<< /Type /Catalog /Pages 2 0 R >>", b""]
    kids = []
    for page in range(pages):
        content = len(objects) + 1
        objects.append(stream(b"", b"BT /F1 12 Tf 72 720 Td (Line %d of the generated document) Tj ET" % page))
        kids.append(len(objects) + 1)
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R >>" % content)
    objects[1] = b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) + b"] /Count %d >>" % len(kids)
    write_pdf(path, objects)


def median_seconds(function, runs: int) -> float:
    samples = []
    for _ in range(runs):
        start = time.perf_counter()
        function()
        samples.append(time.perf_counter() - start)
    return statistics.median(samples)


def qpdf_check(path: pathlib.Path) -> None:
    subprocess.run(["qpdf", "--check", str(path)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def peak_rss_mb(path: pathlib.Path, profile: str) -> float:
    output = subprocess.check_output([sys.executable, "-c", PEAK_SCRIPT, str(path), profile])
    return int(output.split()[-1]) / 1024  # kB


def profile_for(path: pathlib.Path) -> str:
    return "ua1" if "ua" in path.stem.lower() else "2b"


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("files", nargs="*", type=pathlib.Path)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    import vellox

    if shutil.which("qpdf") is None:
        sys.exit("qpdf (the command-line tool) is needed for the comparison")
    with tempfile.TemporaryDirectory() as scratch:
        files = list(args.files)
        if not files:
            files = sorted(PERF.glob("*.pdf"))
            images = pathlib.Path(scratch) / "generated_images.pdf"
            generated_images(images)
            many = pathlib.Path(scratch) / "generated_pages.pdf"
            generated_pages(many)
            files += [images, many]
        print(f"{'file':28} {'MB':>6} {'qpdf s':>8} {'full s':>8} {'lazy s':>8} {'full/q':>7} {'lazy/q':>7} "
              f"{'peak MB':>8} {'budget':>7}")
        for path in files:
            profile = profile_for(path)
            size_mb = path.stat().st_size / 1e6

            def full():
                try:
                    vellox.validate_pdf(path, profile=profile)
                except vellox.ValidationError:
                    pass

            def lazy():
                try:
                    vellox.is_pdf_compliant(path, profile=profile)
                except vellox.ValidationError:
                    pass

            q = median_seconds(lambda: qpdf_check(path), args.runs)
            f = median_seconds(full, args.runs)
            z = median_seconds(lazy, args.runs)
            peak = peak_rss_mb(path, profile)
            budget = 3 * path.stat().st_size / 2**20 + 64
            print(f"{path.name[:28]:28} {size_mb:6.1f} {q:8.3f} {f:8.3f} {z:8.3f} {f / q:7.2f} {z / q:7.2f} "
                  f"{peak:8.1f} {budget:7.0f}")


if __name__ == "__main__":
    main()
