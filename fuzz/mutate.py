"""Mutation harness: damaged copies of seed PDFs, each validated in a worker
process with a time and memory limit.

    .venv/bin/python fuzz/mutate.py SEED [SEED ...] [--minutes 60]
        [--out fuzz/mutate-out] [--seed 1] [--slow 10] [--kill 120]
        [--address-space-mb 4096]

A SEED is a PDF file or a directory searched for *.pdf; each SEED argument
is drawn equally often, whatever the number of files in it. Every mutant gets one
to three damages: bit flips (half of them inside stream data, where a flipped
bit lands in compressed bytes), byte changes, truncation (anywhere, or just
before or after a keyword such as `stream`, `endobj`, `xref`, `trailer`,
`startxref`), repeated chunks, chunks spliced in from another seed, changed
numbers (zero, negative, huge, off by one) and changed or dropped keywords.

The worker validates each mutant for one profile of every family (1b, 2a,
3u, ua1), exhaustive and lazy. A run that ends with one of the package's
error types is a clean end. Reported:

- crashes: the worker died (signal or exit) or raised something other than
  the package's errors;
- hangs: the worker used more than --kill seconds of CPU time on one
  mutant, or ten times that in wall time (it is killed);
- outliers: a mutant one of whose validations took over --slow seconds
  of wall time and of CPU time (the machine may be shared), or whose peak
  resident memory grew by more than 3 x its size + 64 MB + 1 KB per object.

Crashing, hanging and outlying mutants are kept in --out with a JSON line
each in findings.jsonl; the figures are printed at the end and written to
summary.json. The worker's peak memory is read from /proc (VmHWM, reset
before each mutant through clear_refs).
"""

from __future__ import annotations

import argparse
import json
import os
import pathlib
import random
import re
import resource
import select
import signal
import subprocess
import sys
import time

PROFILES = ("1b", "2a", "3u", "ua1")
KEYWORDS = (b"obj", b"endobj", b"stream", b"endstream", b"xref", b"trailer", b"startxref", b"R", b"/Length",
            b"/ObjStm", b"/XRef", b"/First", b"/N", b"/Prev", b"/Filter", b"%%EOF")
NUMBER = re.compile(rb"-?\d+")
STREAM_DATA = re.compile(rb"stream\r?\n")

WORKER = r"""
import json, os, sys, time
import vellox

def peak_kb():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0

def rss_kb():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0

profiles = sys.argv[1].split(",")
out = sys.stdout
for line in sys.stdin:
    path = line.strip()
    data = open(path, "rb").read()
    try:
        with open("/proc/self/clear_refs", "w") as refs:
            refs.write("5")
    except OSError:
        pass
    base = rss_kb()
    started = time.monotonic()
    cpu = time.process_time()
    longest = 0.0
    longest_cpu = 0.0
    outcomes = []
    objects = 0
    for profile in profiles:
        for lazy in (False, True):
            one = time.monotonic()
            one_cpu = time.process_time()
            try:
                if lazy:
                    vellox.is_pdf_compliant_bytes(data, profile=profile)
                    outcomes.append("ok")
                else:
                    report = vellox.validate_pdf_bytes(data, profile=profile)
                    objects = max(objects, report.document.object_count)
                    outcomes.append("ok")
            except vellox.ValidationError as error:
                outcomes.append(type(error).__name__)
            except Exception as error:  # anything else is a fault of ours
                outcomes.append("UNEXPECTED " + type(error).__name__ + ": " + str(error)[:200])
            longest = max(longest, time.monotonic() - one)
            longest_cpu = max(longest_cpu, time.process_time() - one_cpu)
    out.write(json.dumps({"seconds": time.monotonic() - started, "cpu": time.process_time() - cpu,
                          "longest": longest, "longest_cpu": longest_cpu, "peak_kb": peak_kb() - base, "objects": objects,
                          "outcomes": outcomes}) + "\n")
    out.flush()
"""


def seeds_from(arguments: list[str]) -> list[pathlib.Path]:
    found: list[pathlib.Path] = []
    for argument in arguments:
        path = pathlib.Path(argument)
        if path.is_dir():
            found.extend(sorted(p for p in path.rglob("*") if p.suffix.lower() == ".pdf" and p.is_file()))
        elif path.is_file():
            found.append(path)
    return found


def stream_spans(data: bytes) -> list[tuple[int, int]]:
    spans = []
    for match in STREAM_DATA.finditer(data):
        start = match.end()
        end = data.find(b"endstream", start)
        if end > start:
            spans.append((start, end))
        if len(spans) >= 4096:
            break
    return spans


def mutate(data: bytes, other: bytes, rng: random.Random) -> tuple[bytes, list[str]]:
    out = bytearray(data)
    done: list[str] = []
    for _ in range(rng.randint(1, 3)):
        if not out:
            out += b"%PDF-1.7\n"
        kind = rng.choice(("flip", "flip", "byte", "truncate", "repeat", "splice", "number", "keyword"))
        if kind == "flip":
            spans = stream_spans(bytes(out)) if rng.random() < 0.5 else []
            if spans:
                start, end = rng.choice(spans)
                at = rng.randrange(start, end)
            else:
                at = rng.randrange(len(out))
            bit = rng.randrange(8)
            out[at] ^= 1 << bit
            done.append(f"flip {at}:{bit}")
        elif kind == "byte":
            at = rng.randrange(len(out))
            out[at] = rng.randrange(256)
            done.append(f"byte {at}")
        elif kind == "truncate":
            keyword = rng.choice(KEYWORDS)
            places = [m.start() for m in re.finditer(re.escape(keyword), bytes(out))]
            if places and rng.random() < 0.7:
                at = rng.choice(places) + rng.choice((0, len(keyword), -1, len(keyword) + 1))
            else:
                at = rng.randrange(len(out))
            at = max(0, min(len(out), at))
            del out[at:]
            done.append(f"truncate {at}")
        elif kind == "repeat":
            start = rng.randrange(len(out))
            length = min(len(out) - start, rng.choice((1, 16, 256, 4096, 65536)))
            chunk = bytes(out[start:start + length])
            out[start:start] = chunk * rng.randint(1, 8)
            done.append(f"repeat {start}+{length}")
        elif kind == "splice":
            if other:
                start = rng.randrange(len(other))
                chunk = other[start:start + rng.choice((16, 256, 4096, 65536))]
                at = rng.randrange(len(out) + 1)
                out[at:at] = chunk
                done.append(f"splice {at}+{len(chunk)}")
        elif kind == "number":
            # Numbers of a window of at most 1 MB, so that large seeds stay quick.
            window = rng.randrange(max(1, len(out) - 1_000_000 + 1))
            numbers = [m.span() for m in NUMBER.finditer(bytes(out[window:window + 1_000_000]))]
            if numbers:
                start, end = (window + p for p in rng.choice(numbers))
                value = int(out[start:end])
                replacement = rng.choice((0, -1, value + 1, value - 1, 2**31, 2**63, 10**30, value * 1000))
                out[start:end] = str(replacement).encode()
                done.append(f"number {start}")
        else:
            keyword = rng.choice(KEYWORDS)
            places = [m.start() for m in re.finditer(re.escape(keyword), bytes(out))]
            if places:
                at = rng.choice(places)
                out[at:at + len(keyword)] = rng.choice((b"", rng.choice(KEYWORDS), keyword[:-1]))
                done.append(f"keyword {at}")
    return bytes(out), done


def object_bound(size: int, objects: int) -> int:
    return 3 * size + 64 * 1024 * 1024 + 1024 * objects


class Worker:
    def __init__(self, python: str, address_space_mb: int):
        self.python = python
        self.address_space_mb = address_space_mb
        self.process: subprocess.Popen | None = None

    def start(self) -> None:
        def limit() -> None:
            size = self.address_space_mb * 1024 * 1024
            resource.setrlimit(resource.RLIMIT_AS, (size, size))
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

        self.process = subprocess.Popen([self.python, "-c", WORKER, ",".join(PROFILES)], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, preexec_fn=limit)

    def run(self, path: pathlib.Path, kill_after: float) -> dict:
        if self.process is None or self.process.poll() is not None:
            self.start()
        assert self.process and self.process.stdin and self.process.stdout
        try:
            self.process.stdin.write(str(path).encode() + b"\n")
            self.process.stdin.flush()
        except BrokenPipeError:
            return self.died()
        # A hang is judged by the worker's CPU time, as a shared machine
        # stretches wall time; wall time ten times over ends it too.
        started = time.monotonic()
        cpu_at_start = self.cpu_seconds()
        while True:
            ready, _, _ = select.select([self.process.stdout], [], [], 1.0)
            if ready:
                break
            if (self.cpu_seconds() - cpu_at_start > kill_after or
                    time.monotonic() - started > 10 * kill_after):
                self.stop()
                return {"hang": True}
        line = self.process.stdout.readline()
        if not line:
            return self.died()
        return json.loads(line)

    def cpu_seconds(self) -> float:
        assert self.process
        try:
            fields = pathlib.Path(f"/proc/{self.process.pid}/stat").read_text().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        except (OSError, IndexError, ValueError):
            return 0.0

    def died(self) -> dict:
        assert self.process
        code = self.process.wait()
        self.process = None
        return {"died": code}

    def stop(self) -> None:
        if self.process is not None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
            self.process = None


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("seeds", nargs="+")
    parser.add_argument("--minutes", type=float, default=60.0)
    parser.add_argument("--out", default="fuzz/mutate-out")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--slow", type=float, default=10.0, help="seconds per mutant counted as an outlier")
    parser.add_argument("--kill", type=float, default=120.0,
                        help="CPU seconds for one mutant after which the worker is killed")
    parser.add_argument("--address-space-mb", type=int, default=4096)
    arguments = parser.parse_args()

    groups = [found for found in (seeds_from([argument]) for argument in arguments.seeds) if found]
    seeds = [seed for group in groups for seed in group]
    if not seeds:
        print("no seed PDFs found", file=sys.stderr)
        return 2
    out = pathlib.Path(arguments.out)
    out.mkdir(parents=True, exist_ok=True)
    rng = random.Random(arguments.seed)
    worker = Worker(sys.executable, arguments.address_space_mb)
    scratch = out / "current.pdf"
    figures = {"mutants": 0, "validations": 0, "crashes": 0, "hangs": 0, "slow": 0, "memory": 0, "typed_errors": 0,
               "seconds": 0.0, "cpu_seconds": 0.0}
    started = time.monotonic()
    deadline = started + arguments.minutes * 60
    # A terminated harness still stops its worker and writes its figures.
    def interrupt(*_: object) -> None:
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, interrupt)
    findings = open(out / "findings.jsonl", "a")
    cache: dict[pathlib.Path, bytes] = {}

    def read(path: pathlib.Path) -> bytes:
        if path not in cache:
            if len(cache) > 64:
                cache.pop(next(iter(cache)))
            cache[path] = path.read_bytes()
        return cache[path]

    try:
        while time.monotonic() < deadline:
            # Each seed argument is drawn equally often, whatever its size.
            seed = rng.choice(rng.choice(groups))
            data, damages = mutate(read(seed), read(rng.choice(seeds)), rng)
            scratch.write_bytes(data)
            result = worker.run(scratch, arguments.kill)
            figures["mutants"] += 1
            kinds = []
            if result.get("hang"):
                kinds.append("hang")
                figures["hangs"] += 1
            elif "died" in result:
                kinds.append(f"crash (exit {result['died']})")
                figures["crashes"] += 1
            else:
                figures["validations"] += len(result["outcomes"])
                figures["seconds"] += result["seconds"]
                figures["cpu_seconds"] += result["cpu"]
                figures["typed_errors"] += sum(o not in ("ok",) and not o.startswith("UNEXPECTED") for o in
                                               result["outcomes"])
                unexpected = [o for o in result["outcomes"] if o.startswith("UNEXPECTED")]
                if unexpected:
                    kinds.append("crash: " + unexpected[0])
                    figures["crashes"] += 1
                # Wall time on a shared machine overstates: a validation is
                # slow when its wall time and its CPU time both pass the mark.
                if min(result["longest"], result["longest_cpu"]) > arguments.slow:
                    kinds.append(f"slow {result['longest']:.1f}s (cpu {result['longest_cpu']:.1f}s)")
                    figures["slow"] += 1
                bound = object_bound(len(data), result["objects"])
                if result["peak_kb"] * 1024 > bound:
                    kinds.append(f"memory {result['peak_kb'] // 1024} MB over bound {bound // 2**20} MB")
                    figures["memory"] += 1
            if kinds:
                name = out / f"finding-{figures['mutants']:06d}.pdf"
                name.write_bytes(data)
                record = {"file": name.name, "seed": str(seed), "damages": damages, "kinds": kinds,
                          "result": result}
                findings.write(json.dumps(record) + "\n")
                findings.flush()
                print(json.dumps(record), flush=True)
            if figures["mutants"] % 50 == 0:
                print(json.dumps(figures), flush=True)
    except KeyboardInterrupt:
        pass
    finally:
        worker.stop()
        findings.close()
    figures["wall_seconds"] = round(time.monotonic() - started, 1)
    figures["seconds"] = round(figures["seconds"], 1)
    figures["cpu_seconds"] = round(figures["cpu_seconds"], 1)
    (out / "summary.json").write_text(json.dumps(figures, indent=1) + "\n")
    print(json.dumps(figures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
