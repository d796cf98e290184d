"""Validating collections of files.

Every file is validated in a worker process of its own pool, so a file that
crashes the validator or never finishes costs that one file: its worker is
ended (on a time limit) or found dead, the file gets a result of kind
``timeout`` or ``crash``, and a fresh worker takes the next file.
"""

from __future__ import annotations

import json
import os
import selectors
import signal
import subprocess
import sys
import time
from collections import deque
from collections.abc import Iterable, Iterator
from dataclasses import dataclass
from typing import Any

import _vellox

from . import _worker

DEFAULT_TIMEOUT = 300.0

LIMIT_FIELDS = (
    "max_input_size",
    "max_decoded_stream_size",
    "max_total_decoded_content_size",
    "max_form_invocations",
    "max_object_count",
    "max_reference_depth",
    "max_xref_revisions",
    "max_table_span",
    "max_table_grid_rows",
    "max_table_grid_columns",
    "max_table_grid_cells",
    "max_unicode_cmap_mappings",
)

# A worker that stays silent this long after it was started has not come up.
_START_TIMEOUT = 60.0


@dataclass(frozen=True, slots=True)
class BatchResult:
    """One file's outcome. ``json`` is the file's record as one line of
    compact JSON: the report's JSON form, or for a file that could not be
    validated a record whose ``error`` member names the failure."""

    path: str
    compliant: bool
    error_kind: str | None
    failed_rules: tuple[str, ...]
    json: str
    text: str | None = None

    @property
    def record(self) -> dict[str, Any]:
        return json.loads(self.json)

    @property
    def error_message(self) -> str | None:
        if self.error_kind is None:
            return None
        return self.record["error"]["message"]


def error_result(path: str, kind: str, message: str) -> BatchResult:
    return BatchResult(path, False, kind, (), _worker._error_record(path, kind, message))


# ------------------------------------------------------------------ paths


def _is_pdf_name(name: str) -> bool:
    return name.lower().endswith(".pdf")


def expand_paths(paths: Iterable[str | os.PathLike[str]]) -> Iterator[tuple[str, OSError | None]]:
    """Each path once, with every folder replaced by the ``*.pdf`` files
    (any case) below it, in sorted order. A folder reached twice (through a
    symbolic link, or a link that loops back to a parent) is walked once.
    A folder that cannot be listed comes back with its error."""
    seen_folders: set[tuple[int, int]] = set()
    seen_paths: set[str] = set()
    for argument in paths:
        top = os.fspath(argument)
        if not os.path.isdir(top):
            if top not in seen_paths:
                seen_paths.add(top)
                yield top, None
            continue
        # Depth first with an explicit stack: folder depth is not bounded
        # by the interpreter's recursion limit.
        stack: list[tuple[str, bool]] = [(top, True)]
        while stack:
            path, is_folder = stack.pop()
            if not is_folder:
                if path not in seen_paths:
                    seen_paths.add(path)
                    yield path, None
                continue
            try:
                status = os.stat(path)
                if (status.st_dev, status.st_ino) in seen_folders:
                    continue
                seen_folders.add((status.st_dev, status.st_ino))
                with os.scandir(path) as scan:
                    entries = sorted(scan, key=lambda entry: entry.name)
            except OSError as error:
                yield path, error
                continue
            children: list[tuple[str, bool]] = []
            for entry in entries:
                try:
                    folder = entry.is_dir()
                    wanted = folder or (_is_pdf_name(entry.name) and (entry.is_file() or entry.is_symlink()))
                except OSError:
                    folder, wanted = False, _is_pdf_name(entry.name)
                if wanted:
                    children.append((os.path.join(path, entry.name), folder))
            stack.extend(reversed(children))


def find_pdf_files(paths: Iterable[str | os.PathLike[str]]) -> list[str]:
    """The files a batch run over ``paths`` validates, in order (folders
    that cannot be listed are left out)."""
    return [path for path, error in expand_paths(paths) if error is None]


# ---------------------------------------------------------------- options


def _tiny_pdf() -> bytes:
    out = bytearray(b"%PDF-1.7\n")
    bodies = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [] /Count 0 >>"]
    offsets = []
    for number, body in enumerate(bodies, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 3\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


def canonical_profile(profile: Any) -> str | None:
    """The short name ("2b", "ua1") of any spelling the extension accepts;
    raises the extension's own ValueError or TypeError for anything else."""
    if profile is None:
        return None
    # The extension's converter is the one authority on spellings: let it
    # read a tiny document under the profile and say which one it used.
    return _vellox.validate_pdf_bytes(_tiny_pdf(), profile=profile).profile.value


def _limits_dict(limits: Any) -> dict[str, int] | None:
    if limits is None:
        return None
    if not isinstance(limits, _vellox.SafetyLimits):
        raise TypeError("limits must be a SafetyLimits or None")
    return {field: getattr(limits, field) for field in LIMIT_FIELDS}


# ------------------------------------------------------------------- pool


def _worker_command() -> list[str]:
    return [sys.executable, "-c", "from vellox._worker import main; main()"]


def _worker_environment() -> dict[str, str]:
    # The worker imports the same package as this process, wherever it came
    # from.
    environment = dict(os.environ)
    package_parent = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    extension_parent = os.path.dirname(os.path.abspath(_vellox.__file__))
    known = environment.get("PYTHONPATH", "")
    extra = [p for p in dict.fromkeys((package_parent, extension_parent)) if p not in known.split(os.pathsep)]
    environment["PYTHONPATH"] = os.pathsep.join([*extra, *([known] if known else [])])
    return environment


def _death_message(returncode: int | None) -> str:
    if returncode is not None and returncode < 0:
        try:
            name = signal.Signals(-returncode).name
        except ValueError:
            name = str(-returncode)
        return f"the worker process was ended by signal {name}"
    return f"the worker process exited with status {returncode}"


# Each worker holds up to this many files: the one it validates and the next,
# so that it starts on the next file without waiting for the parent to read
# a result and answer.
_QUEUE_DEPTH = 2


class _Worker:
    """One worker process and the files handed to it, in order: the first
    is the one it is working on."""

    def __init__(self, command: list[str], environment: dict[str, str], header: bytes, timeout: float | None) -> None:
        self.process = subprocess.Popen(
            command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=environment, bufsize=0, close_fds=True
        )
        self.fd = self.process.stdout.fileno()
        os.set_blocking(self.fd, False)
        self.buffer = bytearray()
        self.queue: deque[str] = deque()
        self.timeout = timeout
        self.ready = False
        # Until the worker has said "ready", its deadline bounds its start.
        self.deadline: float | None = time.monotonic() + _START_TIMEOUT
        try:
            self.process.stdin.write(header)
        except OSError:
            pass  # it died at once: its end of file tells the run

    def _start_clock(self) -> None:
        # The time limit of the file at the head of the queue runs from the
        # moment the worker can start on it.
        self.deadline = time.monotonic() + self.timeout if self.queue and self.timeout else None

    def send(self, path: str) -> None:
        self.process.stdin.write(json.dumps(path).encode() + b"\n")
        self.queue.append(path)
        if self.ready and len(self.queue) == 1:
            self._start_clock()

    def became_ready(self) -> None:
        self.ready = True
        self._start_clock()

    def finished(self) -> str:
        """The file whose result just arrived."""
        path = self.queue.popleft()
        self._start_clock()
        return path

    def read(self) -> list[bytes] | None:
        """The complete lines that arrived, or None at end of file."""
        try:
            chunk = os.read(self.fd, 1 << 16)
        except BlockingIOError:
            return []
        if not chunk:
            return None
        self.buffer += chunk
        end = self.buffer.rfind(b"\n")
        if end < 0:
            return []
        lines = bytes(self.buffer[:end]).split(b"\n")
        del self.buffer[: end + 1]
        return lines

    def stop(self, kill: bool) -> None:
        try:
            if kill:
                self.process.kill()
            else:
                self.process.stdin.close()
        except OSError:
            pass
        try:
            self.process.wait(timeout=None if kill else 5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for stream in (self.process.stdin, self.process.stdout):
            try:
                stream.close()
            except OSError:
                pass


def _parse_reply(path: str, line: bytes) -> BatchResult:
    meta, _, record = line.partition(b"\t")
    compliant, kind, rules, text = json.loads(meta)
    return BatchResult(path, compliant, kind, tuple(rules), record.decode(), text)


def _run(
    paths: Iterator[tuple[str, OSError | None]], options: dict[str, Any], jobs: int, timeout: float | None
) -> Iterator[BatchResult]:
    header = json.dumps(options).encode() + b"\n"
    command = _worker_command()
    environment = _worker_environment()
    selector = selectors.DefaultSelector()
    workers: list[_Worker] = []
    # Files taken back from a worker that was ended or died while they were
    # waiting in its queue: not their fault, so they are handed out again.
    retry: deque[str] = deque()
    exhausted = False

    def start() -> _Worker:
        worker = _Worker(command, environment, header, timeout)
        selector.register(worker.fd, selectors.EVENT_READ, worker)
        workers.append(worker)
        return worker

    def retire(worker: _Worker, kill: bool) -> None:
        selector.unregister(worker.fd)
        workers.remove(worker)
        worker.stop(kill)

    def next_path() -> str | BatchResult | None:
        nonlocal exhausted
        if retry:
            return retry.popleft()
        if exhausted:
            return None
        try:
            path, error = next(paths)
        except StopIteration:
            exhausted = True
            return None
        if error is not None:
            return error_result(path, "input_io", _worker.os_error_message(error))
        return path

    def has_room() -> bool:
        return len(workers) < jobs or any(len(w.queue) < _QUEUE_DEPTH for w in workers)

    def taker() -> _Worker:
        # An idle worker first, then a new one (up to `jobs`), then a busy
        # worker with room in its queue.
        for worker in workers:
            if not worker.queue:
                return worker
        if len(workers) < jobs:
            return start()
        return min(workers, key=lambda w: len(w.queue))

    def lost(worker: _Worker) -> str:
        # Ends a worker whose current file crashed it or ran out of time;
        # returns that file and hands the rest of its queue out again.
        path = worker.queue.popleft()
        retry.extendleft(reversed(worker.queue))
        worker.queue.clear()
        retire(worker, kill=True)
        return path

    try:
        while True:
            while has_room():
                item = next_path()
                if item is None:
                    break
                if isinstance(item, BatchResult):
                    yield item
                    continue
                worker = taker()
                try:
                    worker.send(item)
                except OSError:
                    # The worker has died: this file goes to another one.
                    retry.appendleft(item)
                    if not worker.ready:
                        retire(worker, kill=True)
                        raise RuntimeError(
                            f"a validation worker could not start: {_death_message(worker.process.returncode)}"
                        ) from None
                    if worker.queue:  # it died on the file it was working on
                        path = lost(worker)
                        yield error_result(path, "crash", _death_message(worker.process.returncode))
                    else:
                        retire(worker, kill=True)
            if not any(w.queue for w in workers):
                break
            now = time.monotonic()
            deadlines = [w.deadline for w in workers if w.deadline is not None]
            wait = max(0.0, min(deadlines) - now) if deadlines else None
            for key, _ in selector.select(wait):
                worker: _Worker = key.data
                lines = worker.read()
                if lines is None:
                    # End of file: the worker died on the file at the head
                    # of its queue.
                    if not worker.ready:
                        retire(worker, kill=True)
                        raise RuntimeError(
                            f"a validation worker could not start: {_death_message(worker.process.returncode)}"
                        )
                    if worker.queue:
                        path = lost(worker)
                        yield error_result(path, "crash", _death_message(worker.process.returncode))
                    else:
                        retire(worker, kill=True)
                    continue
                for line in lines:
                    if not worker.ready:
                        worker.became_ready()
                    else:
                        yield _parse_reply(worker.finished(), line)
            now = time.monotonic()
            for worker in [w for w in workers if w.deadline is not None and w.deadline <= now]:
                if not worker.ready:
                    retire(worker, kill=True)
                    raise RuntimeError(f"a validation worker did not start within {_START_TIMEOUT:g} seconds")
                path = lost(worker)
                yield error_result(path, "timeout", f"validation did not finish within {timeout:g} seconds")
    finally:
        for worker in list(workers):
            retire(worker, kill=bool(worker.queue))
        selector.close()


def validate_batch(
    paths: Iterable[str | os.PathLike[str]],
    *,
    profile: Any = None,
    limits: Any = None,
    lazy: bool = False,
    jobs: int | None = None,
    timeout: float | None = DEFAULT_TIMEOUT,
    with_text: bool = False,
) -> Iterator[BatchResult]:
    """Validates many files in worker processes and yields each file's
    ``BatchResult`` as it completes.

    ``paths`` may name files and folders (walked for ``*.pdf``, any case,
    in sorted order). ``profile`` and ``limits`` are those of
    ``validate_pdf``; ``lazy`` answers only whether each file conforms, as
    ``is_pdf_compliant`` does. ``jobs`` worker processes run at once (by
    default one per CPU). A file still running after ``timeout`` seconds
    (None: no limit) has its worker ended and gets an ``error_kind`` of
    ``timeout``; a file whose worker dies gets ``crash``; other failures
    give the kinds ``input_io``, ``parser``, ``safety_limit`` and
    ``profile``. The run goes on with a fresh worker after each of them.
    With ``with_text`` each report's text form is also kept in ``text``.

    Closing the iterator early ends the workers.
    """
    if jobs is None:
        jobs = default_jobs()
    if jobs < 1:
        raise ValueError("jobs must be at least 1")
    if timeout is not None and timeout <= 0:
        raise ValueError("timeout must be positive or None")
    options = {
        "profile": canonical_profile(profile),
        "limits": _limits_dict(limits),
        "lazy": bool(lazy),
        "text": bool(with_text),
    }
    return _run(expand_paths(paths), options, jobs, timeout)


def default_jobs() -> int:
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except AttributeError:
        return max(1, os.cpu_count() or 1)
