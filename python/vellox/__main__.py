"""Command line: ``vellox PATH... [--profile P] [--json] [--output FILE [--resume]] [--jobs N] [--timeout S]``."""

from __future__ import annotations

import argparse
import itertools
import json
import os
import sys
import time
from collections import Counter
from collections.abc import Sequence
from typing import IO

from ._batch import (
    DEFAULT_TIMEOUT,
    BatchResult,
    canonical_profile,
    default_jobs,
    error_result,
    expand_paths,
    validate_batch,
)
from ._worker import os_error_message, record_name

EXIT_CONFORMS = 0
EXIT_DOES_NOT_CONFORM = 1
EXIT_ERROR = 2

EPILOG = f"""\
Each file is validated in a worker process: a file that crashes the
validator or runs past --timeout gets an error of kind "crash" or
"timeout", and the run goes on with a fresh worker. Other error kinds:
"input_io" (the file cannot be read), "parser" (not readable as PDF),
"safety_limit" (a safety limit was exceeded), "profile" (no profile given
and none declared).

With --json each line is one file's JSON record, naming it in "file"; a
file that could not be validated has an "error" member with "kind"
("parser" or "operational"), "rule" (the error kind above) and "message".

exit status:
  0  every file conforms
  1  at least one file does not conform, and every file was validated
  2  at least one file could not be validated (or the arguments are wrong)

A progress bar is drawn on standard error when it is a terminal; a summary
(conforming, not conforming, errors by kind, the most frequent failed
rules) follows on standard error at the end. Defaults: --jobs {default_jobs()}
(the CPUs available), --timeout {DEFAULT_TIMEOUT:g}.
"""


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="vellox",
        description="Validate PDF files against PDF/A or PDF/UA. A PATH may be a folder:\n"
        "it is walked for *.pdf files (any case) in sorted order.",
        epilog=EPILOG,
        formatter_class=argparse.RawDescriptionHelpFormatter,
    )
    parser.add_argument("paths", nargs="+", metavar="PATH", help="PDF files or folders to validate")
    parser.add_argument(
        "--profile",
        help="1b, 1a, 2b, 2a, 2u, 3b, 3a, 3u or ua1 (also spellings such as PDF/A-2b); "
        "default: the profile each document declares in its XMP metadata",
    )
    parser.add_argument("--json", action="store_true", help="write one compact JSON record per file and line")
    parser.add_argument(
        "--lazy", action="store_true", help="only answer whether each file conforms (stops at the first failure)"
    )
    parser.add_argument("--jobs", type=int, metavar="N", help="worker processes to run at once")
    parser.add_argument(
        "--timeout", type=float, metavar="SECONDS", default=DEFAULT_TIMEOUT,
        help="time limit per file; 0 for none",
    )
    parser.add_argument(
        "--output", metavar="FILE",
        help="write the JSON records to FILE (implies --json); an existing non-empty FILE needs --resume",
    )
    parser.add_argument(
        "--resume", action="store_true", help="skip the files already recorded in the --output file and append"
    )
    parser.add_argument("--quiet", action="store_true", help="no progress bar and no summary")
    return parser


def _status(result: BatchResult) -> int:
    if result.error_kind is not None:
        return EXIT_ERROR
    return EXIT_CONFORMS if result.compliant else EXIT_DOES_NOT_CONFORM


class Tally:
    """What the closing summary reports."""

    def __init__(self) -> None:
        self.conforming = 0
        self.not_conforming = 0
        self.errors: Counter[str] = Counter()
        self.rules: Counter[str] = Counter()
        self.earlier = 0
        self.status = EXIT_CONFORMS

    def add(self, compliant: bool, error_kind: str | None, rules: Sequence[str]) -> None:
        if error_kind is not None:
            self.errors[error_kind] += 1
            self.status = EXIT_ERROR
        elif compliant:
            self.conforming += 1
        else:
            self.not_conforming += 1
            self.status = max(self.status, EXIT_DOES_NOT_CONFORM)
        self.rules.update(rules)

    def add_record(self, record: dict) -> None:
        error = record.get("error")
        kind = error.get("rule", error.get("kind", "error")) if isinstance(error, dict) else None
        rules = dict.fromkeys(f.get("rule") for f in record.get("failures", ()) if isinstance(f, dict))
        self.add(bool(record.get("compliant")), kind, [r for r in rules if isinstance(r, str)])

    def lines(self, seconds: float) -> list[str]:
        errors = sum(self.errors.values())
        total = self.conforming + self.not_conforming + errors
        earlier = f" ({self.earlier} recorded by an earlier run)" if self.earlier else ""
        out = [
            f"{total} files{earlier} in {seconds:.1f} s: {self.conforming} conforming, "
            f"{self.not_conforming} not conforming, {errors} not validated"
        ]
        if errors:
            out.append("  errors: " + ", ".join(f"{kind} {count}" for kind, count in self.errors.most_common()))
        if self.rules:
            out.append("  most frequent failed rules (files):")
            out += [f"  {count:>9}  {rule}" for rule, count in self.rules.most_common(10)]
        return out


def _read_recorded(path: str, tally: Tally) -> set[str]:
    """The files recorded in a result file. A last line cut short (a run
    stopped mid-write) is removed so that appending starts on a fresh line;
    every complete line is kept."""
    recorded: set[str] = set()
    try:
        with open(path, "rb+") as stream:
            data = stream.read()
            end = data.rfind(b"\n") + 1
            if end < len(data):
                stream.truncate(end)
    except FileNotFoundError:
        return recorded
    for line in data[:end].splitlines():
        try:
            record = json.loads(line)
        except ValueError:
            continue
        if isinstance(record, dict) and isinstance(record.get("file"), str) and record["file"] not in recorded:
            recorded.add(record["file"])
            tally.add_record(record)
            tally.earlier += 1
    return recorded


class _Output:
    """Where the per-file output goes. Raises BrokenPipeError when the
    reader of standard output has gone."""

    def __init__(self, args: argparse.Namespace, progress) -> None:
        self.json = args.json or args.output is not None
        self.file: IO[str] | None = None
        if args.output is not None:
            self.file = open(args.output, "a" if args.resume else "w", encoding="utf-8")
        self.progress = progress
        self.reports = 0

    def _stdout(self, text: str) -> None:
        if self.progress is not None and sys.stdout.isatty():
            self.progress.write(text, file=sys.stdout, end="")
        else:
            sys.stdout.write(text)
        sys.stdout.flush()

    def error(self, text: str) -> None:
        if self.progress is not None:
            self.progress.write(text, file=sys.stderr)
        else:
            print(text, file=sys.stderr)

    def write(self, result: BatchResult, many: bool) -> None:
        if self.json:
            line = result.json + "\n"
            if self.file is not None:
                self.file.write(line)
                self.file.flush()
            else:
                self._stdout(line)
        else:
            if result.error_kind is not None:
                self.error(f"vellox: {result.path}: {result.error_message}")
            else:
                self._stdout(self._text(result, many))
                self.reports += 1

    def _text(self, result: BatchResult, many: bool) -> str:
        heading = (("\n" if self.reports else "") + f"==> {result.path} <==\n") if many else ""
        if result.text is None:  # a lazy answer
            return heading + f"{result.path}: {'compliant' if result.compliant else 'not compliant'}\n"
        return heading + result.text

    def close(self) -> None:
        if self.file is not None:
            try:
                self.file.close()
            except OSError:
                pass


def _progress_bar(total: int, quiet: bool):
    if quiet or total < 1 or not sys.stderr.isatty():
        return None
    from tqdm import tqdm

    return tqdm(total=total, unit="file", file=sys.stderr, dynamic_ncols=True, smoothing=0.05)


def _silence_stdout() -> None:
    # The reader of standard output has gone: point the descriptor at
    # /dev/null so that the interpreter's final flush stays quiet.
    try:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        os.close(devnull)
    except (OSError, ValueError):
        pass


def main(argv: Sequence[str] | None = None) -> int:
    parser = _parser()
    args = parser.parse_args(argv)
    if args.resume and args.output is None:
        parser.error("--resume needs --output FILE")
    if args.jobs is not None and args.jobs < 1:
        parser.error("--jobs must be at least 1")
    if args.timeout < 0:
        parser.error("--timeout must not be negative")
    try:
        profile = canonical_profile(args.profile)
    except (ValueError, TypeError) as error:
        print(f"vellox: {error}", file=sys.stderr)
        return EXIT_ERROR

    if args.output is not None and not args.resume and os.path.exists(args.output) and os.path.getsize(args.output):
        # Results of a long run are not thrown away by accident.
        print(f"vellox: {args.output} already holds results: add --resume to go on with them, "
              "or remove the file", file=sys.stderr)
        return EXIT_ERROR
    started = time.monotonic()
    tally = Tally()
    try:
        recorded = _read_recorded(args.output, tally) if args.resume else set()
        todo = [(path, error) for path, error in expand_paths(args.paths) if record_name(path) not in recorded]
        many = len(todo) > 1 or any(os.path.isdir(p) for p in args.paths)
        output = _Output(args, None)
    except OSError as error:  # the result file cannot be read or opened
        print(f"vellox: {args.output}: {os_error_message(error)}", file=sys.stderr)
        return EXIT_ERROR
    except KeyboardInterrupt:
        return 130
    progress = output.progress = _progress_bar(len(todo), args.quiet)
    results = validate_batch(
        [path for path, error in todo if error is None],
        profile=profile,
        lazy=args.lazy,
        jobs=args.jobs,
        timeout=args.timeout or None,
        with_text=not output.json,
    )
    # Folders that could not be listed are reported first.
    walk_errors = [error_result(path, "input_io", os_error_message(error)) for path, error in todo if error]
    interrupted = False
    try:
        for result in itertools.chain(walk_errors, results):
            tally.add(result.compliant, result.error_kind, result.failed_rules)
            try:
                output.write(result, many)
            except BrokenPipeError:
                # The reader of standard output has gone (`| head`): stop
                # quietly.
                results.close()
                _silence_stdout()
                return tally.status
            except OSError as error:  # a full disk, say: every line so far is kept
                results.close()
                print(f"vellox: {args.output or 'standard output'}: {os_error_message(error)}", file=sys.stderr)
                return EXIT_ERROR
            if progress is not None:
                progress.update()
    except KeyboardInterrupt:
        results.close()
        interrupted = True
    finally:
        output.close()
        if progress is not None:
            progress.close()
    if not args.quiet and (many or interrupted or tally.earlier):
        print("vellox: " + "\n".join(tally.lines(time.monotonic() - started)), file=sys.stderr)
    return 130 if interrupted else tally.status


if __name__ == "__main__":
    sys.exit(main())
