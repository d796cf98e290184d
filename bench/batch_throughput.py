"""Batch runs: files per second over a folder with one and two worker
processes, and what the worker isolation costs per file against a plain
in-process loop.

    .venv/bin/python bench/batch_throughput.py [FOLDER] [--rounds N]

FOLDER defaults to ../shared/corpus. The isolation overhead is measured on
many copies of a tiny document, where validation itself takes well under a
millisecond, so that the difference between the two loops is the cost of
handing a file to a worker and its result back (target: under 1 ms).

Every figure is given twice: by the wall clock, and by the CPU time of this
process and its workers together (which a machine busy with other work
disturbs much less).
"""

from __future__ import annotations

import argparse
import os
import resource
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


CPU: list[float] = []  # CPU seconds of the last call of in_process or batch


def cpu_seconds() -> float:
    total = 0.0
    for who in (resource.RUSAGE_SELF, resource.RUSAGE_CHILDREN):
        usage = resource.getrusage(who)
        total += usage.ru_utime + usage.ru_stime
    return total


def in_process(paths: list[str], profile: str) -> float:
    cpu = cpu_seconds()
    start = time.perf_counter()
    for path in paths:
        try:
            vellox.validate_pdf(path, profile=profile).to_json()
        except (vellox.ValidationError, OSError):
            pass
    CPU.append(cpu_seconds() - cpu)
    return time.perf_counter() - start


def batch(paths: list[str], profile: str, jobs: int) -> float:
    cpu = cpu_seconds()
    start = time.perf_counter()
    for _ in vellox.validate_batch(paths, profile=profile, jobs=jobs):
        pass
    CPU.append(cpu_seconds() - cpu)  # the workers have been waited for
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
    loop_cpu, one_cpu, two_cpu = [], [], []
    for _ in range(args.rounds):
        loop.append(in_process(files, args.profile))
        loop_cpu.append(CPU[-1])
        one.append(batch(files, args.profile, 1))
        one_cpu.append(CPU[-1])
        two.append(batch(files, args.profile, 2))
        two_cpu.append(CPU[-1])
    n = len(files)
    print(f"{n} files in {args.folder}")
    for name, wall, cpu in (("in-process loop", loop, loop_cpu), ("jobs 1", one, one_cpu), ("jobs 2", two, two_cpu)):
        print(f"  {name:16} {n / statistics.median(wall):8.1f} files/s by the wall clock, "
              f"{statistics.median(cpu) / n * 1e3:.3f} ms CPU per file")
    print(f"  jobs 2 / jobs 1 by the wall clock: {statistics.median(one) / statistics.median(two):.2f}x")

    with tempfile.TemporaryDirectory() as folder:
        data = tiny_pdf()
        tiny = []
        for i in range(2000):
            path = os.path.join(folder, f"{i:05}.pdf")
            with open(path, "wb") as stream:
                stream.write(data)
            tiny.append(path)
        in_process(tiny, args.profile)
        overheads, cpu_overheads = [], []
        for _ in range(args.rounds):
            base = in_process(tiny, args.profile)
            base_cpu = CPU[-1]
            isolated = batch(tiny, args.profile, 1)
            overheads.append((isolated - base) / len(tiny))
            cpu_overheads.append((CPU[-1] - base_cpu) / len(tiny))
        print(f"isolation overhead per file ({len(tiny)} tiny files, one worker, start-up included): "
              f"{statistics.median(overheads) * 1e3:.3f} ms by the wall clock, "
              f"{statistics.median(cpu_overheads) * 1e3:.3f} ms of CPU")


if __name__ == "__main__":
    main()
