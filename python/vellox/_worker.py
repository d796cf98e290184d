"""The worker process of a batch run: validates one file per request.

Started by the batch pool, which runs ``main``. The first line
on standard input holds the run's options as a JSON object, which the
worker answers with the line "ready"; every later line holds one path (a
JSON string). For each path the worker writes one line back: a small JSON array ``[compliant, error_kind, failed_rules,
text]``, a TAB, and the file's JSON record. Compact JSON has no raw TAB or line feed,
so the framing cannot be confused by the contents.

The worker keeps the protocol on a private copy of its standard output and
points file descriptor 1 at standard error, so that nothing printed by a
library can corrupt the stream the parent reads.
"""

from __future__ import annotations

import json
import os
import signal
import sys
from typing import Any, BinaryIO

import _vellox


def record_name(path: str) -> str:
    """The file name as records carry it: the path's bytes read as UTF-8,
    invalid sequences replaced (as the report's own "file" member)."""
    return os.fsencode(path).decode("utf-8", "replace")


def _error_record(path: str, kind: str, message: str) -> str:
    # "kind" keeps the two values of the report format; the finer kind goes
    # in "rule" so that consumers can tell a timeout from a parse failure.
    json_kind = "parser" if kind == "parser" else "operational"
    return json.dumps(
        {
            "file": record_name(path),
            "profile": None,
            "compliant": False,
            "failures": [],
            "error": {"kind": json_kind, "rule": kind, "message": message},
        },
        ensure_ascii=False,
        separators=(",", ":"),
    )


def error_kind_of(error: BaseException) -> str:
    """The kind of a failed validation: one of ``input_io``, ``parser``,
    ``safety_limit``, ``profile`` (and ``crash`` for anything unexpected)."""
    if isinstance(error, _vellox.SafetyLimitError):
        return "safety_limit"
    if isinstance(error, _vellox.ProfileError):
        return "profile"
    if isinstance(error, _vellox.ParseError):
        return "parser"
    if isinstance(error, OSError):
        return "input_io"
    return "crash"


def os_error_message(error: OSError) -> str:
    # The extension's own OSError already reads "... (os error N)"; one
    # raised by Python (a file that vanished before it was opened) is
    # written the same way.
    if error.strerror and error.errno is not None and not str(error).endswith(")"):
        return f"{error.strerror} (os error {error.errno})"
    return str(error)


def validate_one(path: str, options: dict[str, Any]) -> tuple[bool, str | None, list[str], str | None, str]:
    """Validates one file; returns (compliant, error kind, failed rule ids,
    text form when asked for, JSON record). Never raises for a file's own
    fault."""
    profile = options.get("profile")
    limits = options.get("limits")
    safety = _vellox.SafetyLimits(**limits) if limits else None
    try:
        if options.get("lazy"):
            compliant = _vellox.is_pdf_compliant(path, profile=profile, limits=safety)
            record = json.dumps(
                {"file": record_name(path), "profile": profile, "compliant": compliant, "failures": []},
                ensure_ascii=False,
                separators=(",", ":"),
            )
            return compliant, None, [], None, record
        report = _vellox.validate_pdf(path, profile=profile, limits=safety)
        rules = list(dict.fromkeys(failure.rule_id for failure in report.failures))
        text = str(report) if options.get("text") else None
        return report.is_compliant, None, rules, text, report.to_json()
    except Exception as error:  # noqa: BLE001  every failure becomes this file's result
        kind = error_kind_of(error)
        if isinstance(error, OSError):
            message = os_error_message(error)
        elif kind == "crash":
            message = f"{type(error).__name__}: {error}"
        else:
            message = str(error)
        return False, kind, [], None, _error_record(path, kind, message)


def serve(requests: BinaryIO, replies: BinaryIO) -> None:
    """Answers requests until standard input closes."""
    header = requests.readline()
    if not header:
        return
    options = json.loads(header)
    replies.write(b"ready\n")
    replies.flush()
    for line in requests:
        path = json.loads(line)
        compliant, kind, rules, text, record = validate_one(path, options)
        meta = json.dumps([compliant, kind, rules, text], separators=(",", ":"))
        replies.write(meta.encode() + b"\t" + record.encode() + b"\n")
        replies.flush()


def main() -> None:
    # An interrupt at the terminal reaches the whole process group; the
    # parent decides what happens to the run, so a worker never dies of it
    # (which would look like a crash of the file it holds).
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    replies = os.fdopen(os.dup(1), "wb")
    os.dup2(2, 1)
    sys.stdout = sys.stderr
    try:
        serve(sys.stdin.buffer, replies)
    except BrokenPipeError:
        pass


if __name__ == "__main__":
    main()
