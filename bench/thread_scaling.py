"""In-process thread scaling: how much faster two threads validate two
copies of a file than one thread validates them one after the other.

    .venv/bin/python bench/thread_scaling.py [FILE] [--rounds N] [--lazy]

Prints the speed-up (ideal 2.0 on two free cores; target at least 1.8),
measured in interleaved rounds so that a drift of the machine's speed moves
both figures alike. The file defaults to ../shared/perf/book_pdfa2b.pdf.
"""

from __future__ import annotations

import argparse
import os
import statistics
import threading
import time

import vellox

DEFAULT_FILE = os.path.join(os.path.dirname(__file__), "..", "..", "shared", "perf", "book_pdfa2b.pdf")


def one_validation(path: str, lazy: bool) -> None:
    if lazy:
        vellox.is_pdf_compliant(path, profile="2b")
    else:
        vellox.validate_pdf(path, profile="2b")


def serial(path: str, lazy: bool) -> float:
    start = time.perf_counter()
    one_validation(path, lazy)
    one_validation(path, lazy)
    return time.perf_counter() - start


def parallel(path: str, lazy: bool) -> float:
    barrier = threading.Barrier(3)

    def work() -> None:
        barrier.wait()
        one_validation(path, lazy)

    threads = [threading.Thread(target=work) for _ in range(2)]
    for thread in threads:
        thread.start()
    barrier.wait()
    start = time.perf_counter()
    for thread in threads:
        thread.join()
    return time.perf_counter() - start


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("file", nargs="?", default=DEFAULT_FILE)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--lazy", action="store_true")
    args = parser.parse_args()
    print(f"cpus available: {len(os.sched_getaffinity(0))}, load average: {os.getloadavg()[0]:.2f}")
    one_validation(args.file, args.lazy)  # warm the page cache
    ratios, serial_times, parallel_times = [], [], []
    for _ in range(args.rounds):
        s = serial(args.file, args.lazy)
        p = parallel(args.file, args.lazy)
        serial_times.append(s)
        parallel_times.append(p)
        ratios.append(s / p)
    print(f"one thread, two files:  median {statistics.median(serial_times):.3f} s")
    print(f"two threads, one each:  median {statistics.median(parallel_times):.3f} s")
    print(f"speed-up (serial / parallel): median {statistics.median(ratios):.2f}, "
          f"min {min(ratios):.2f}, max {max(ratios):.2f}")


if __name__ == "__main__":
    main()
