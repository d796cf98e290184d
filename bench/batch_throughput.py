"""Batch runs: files per second over a folder with one and two worker
processes, and what the worker isolation costs per file against a plain
in-process loop.

    .venv/bin/python bench/batch_throughput.py [FOLDER] [--rounds N]

FOLDER defaults to ../shared/corpus. The isolation overhead is measured on
many copies of a tiny document, where validation itself takes well under a
millisecond, so that the difference between the two loops is the cost of
handing a file to a worker and its result back (target: under 1 ms).
"""

from __future__ import annotations

import argparse
import os
import statistics
import tempfile
import time

import vellox

DEFAULT_FOLDER = os.path.join(os.path.dirname(__file__), "..", "..", "shared", "corpus")


def tiny_pdf() -> bytes:
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    bodies = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"]
    offsets = []
    for number, body in enumerate(bodies, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 4\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size 4 /Root 1 0 R /ID [<00> <00>] >>\nstartxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


def in_process(paths: list[str], profile: str) -> float:
    start = time.perf_counter()
    for path in paths:
        try:
            vellox.validate_pdf(path, profile=profile).to_json()
        except (vellox.ValidationError, OSError):
            pass
    return time.perf_counter() - start


def batch(paths: list[str], profile: str, jobs: int) -> float:
    start = time.perf_counter()
    for _ in vellox.validate_batch(paths, profile=profile, jobs=jobs):
        pass
    return time.perf_counter() - start


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("folder", nargs="?", default=DEFAULT_FOLDER)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--profile", default="1b")
    args = parser.parse_args()
    print(f"cpus available: {len(os.sched_getaffinity(0))}, load average: {os.getloadavg()[0]:.2f}")

    files = vellox.find_pdf_files([args.folder])
    in_process(files, args.profile)  # warm the page cache
    loop, one, two = [], [], []
    for _ in range(args.rounds):
        loop.append(in_process(files, args.profile))
        one.append(batch(files, args.profile, 1))
        two.append(batch(files, args.profile, 2))
    n = len(files)
    print(f"{n} files in {args.folder}")
    print(f"  in-process loop: {n / statistics.median(loop):8.1f} files/s")
    print(f"  --jobs 1:        {n / statistics.median(one):8.1f} files/s")
    print(f"  --jobs 2:        {n / statistics.median(two):8.1f} files/s  "
          f"({statistics.median(one) / statistics.median(two):.2f}x --jobs 1)")

    with tempfile.TemporaryDirectory() as folder:
        data = tiny_pdf()
        tiny = []
        for i in range(2000):
            path = os.path.join(folder, f"{i:05}.pdf")
            with open(path, "wb") as stream:
                stream.write(data)
            tiny.append(path)
        in_process(tiny, args.profile)
        overheads = []
        for _ in range(args.rounds):
            base = in_process(tiny, args.profile)
            isolated = batch(tiny, args.profile, 1)
            overheads.append((isolated - base) / len(tiny))
        print(f"isolation overhead per file ({len(tiny)} tiny files, one worker, start-up included): "
              f"median {statistics.median(overheads) * 1e3:.3f} ms")


if __name__ == "__main__":
    main()
