"""In-process thread scaling: how much faster two threads validate two
copies of a file than one thread validates them one after the other.

    .venv/bin/python bench/thread_scaling.py [FILE] [--rounds N] [--lazy]

Prints the speed-up (ideal 2.0 on two free cores; target at least 1.8),
measured in interleaved rounds so that a drift of the machine's speed moves
both figures alike. The file defaults to ../shared/perf/book_pdfa2b.pdf.

On a machine busy with other work the wall-clock ratio says more about the
neighbours than about vellox, so the threads' own accounts are printed too:
the CPU time each validation used alone and beside the other (a rise means
the two contend for caches, memory or the allocator) and the voluntary
context switches inside the calls (a thread that waits for a lock, or for
the interpreter, gives up its core and counts one). With no waiting, the
speed-up two free cores would give is 2 x (CPU alone) / (CPU beside the
other).
"""

from __future__ import annotations

import argparse
import os
import resource
import statistics
import threading
import time

import vellox

DEFAULT_FILE = os.path.join(os.path.dirname(__file__), "..", "..", "shared", "perf", "book_pdfa2b.pdf")


ACCOUNTS: list[tuple[str, float, int]] = []  # (alone/beside, CPU seconds, voluntary switches)


def one_validation(path: str, lazy: bool, how: str = "") -> None:
    before = resource.getrusage(resource.RUSAGE_THREAD)
    cpu = time.thread_time()
    if lazy:
        vellox.is_pdf_compliant(path, profile="2b")
    else:
        vellox.validate_pdf(path, profile="2b")
    after = resource.getrusage(resource.RUSAGE_THREAD)
    if how:
        ACCOUNTS.append((how, time.thread_time() - cpu, after.ru_nvcsw - before.ru_nvcsw))


def serial(path: str, lazy: bool) -> float:
    start = time.perf_counter()
    one_validation(path, lazy, "alone")
    one_validation(path, lazy, "alone")
    return time.perf_counter() - start


def parallel(path: str, lazy: bool) -> float:
    barrier = threading.Barrier(3)

    def work() -> None:
        barrier.wait()
        one_validation(path, lazy, "beside")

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
    alone = statistics.median(c for how, c, _ in ACCOUNTS if how == "alone")
    beside = statistics.median(c for how, c, _ in ACCOUNTS if how == "beside")
    switches = {how: statistics.median(v for h, _, v in ACCOUNTS if h == how) for how in ("alone", "beside")}
    print(f"CPU per validation: alone {alone:.3f} s, beside the other {beside:.3f} s "
          f"({beside / alone:.3f}x); voluntary switches per call: alone {switches['alone']:.0f}, "
          f"beside {switches['beside']:.0f}")
    print(f"speed-up on two free cores, from the CPU accounts: {2 * alone / beside:.2f}")


if __name__ == "__main__":
    main()
