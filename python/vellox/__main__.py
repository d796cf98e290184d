"""Command line: ``python -m vellox FILE.pdf [FILE.pdf ...] [--profile 2b] [--json] [--lazy]``.

Exit status: 0 when every file conforms, 1 when any does not, 2 when any
file could not be validated (its error goes to standard error and the run
goes on with the next file).
"""

from __future__ import annotations

import argparse
import json
import os
import sys
from collections.abc import Sequence

import _vellox

EXIT_CONFORMS = 0
EXIT_DOES_NOT_CONFORM = 1
EXIT_ERROR = 2


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="vellox",
        description="Validate PDF files against PDF/A or PDF/UA.",
    )
    parser.add_argument("files", nargs="+", metavar="FILE", help="PDF files to validate")
    parser.add_argument(
        "--profile",
        help="1b, 1a, 2b, 2a, 2u, 3b, 3a, 3u or ua1 (also spellings such as PDF/A-2b); "
        "default: the profile the document declares in its XMP metadata",
    )
    parser.add_argument("--json", action="store_true", help="print one compact JSON report per line")
    parser.add_argument(
        "--lazy", action="store_true", help="only answer whether each file conforms (stops at the first failure)"
    )
    return parser


def _error_kind(error: BaseException) -> str:
    return "parser" if isinstance(error, _vellox.ParseError) else "operational"


def _json_line(record: dict) -> str:
    return json.dumps(record, ensure_ascii=False, separators=(",", ":"))


def _validate_one(path: str, args: argparse.Namespace) -> int:
    if args.lazy:
        compliant = _vellox.is_pdf_compliant(path, profile=args.profile)
        if args.json:
            print(_json_line({"file": path, "profile": args.profile, "compliant": compliant, "failures": []}))
        else:
            print(f"{path}: {'compliant' if compliant else 'not compliant'}")
        return EXIT_CONFORMS if compliant else EXIT_DOES_NOT_CONFORM

    report = _vellox.validate_pdf(path, profile=args.profile)
    if args.json:
        print(report.to_json())
    else:
        sys.stdout.write(str(report))
    return EXIT_CONFORMS if report.is_compliant else EXIT_DOES_NOT_CONFORM


def main(argv: Sequence[str] | None = None) -> int:
    args = _parser().parse_args(argv)
    status = EXIT_CONFORMS
    many = len(args.files) > 1
    for index, path in enumerate(args.files):
        if many and not args.json:
            print(("\n" if index else "") + f"==> {path} <==")
        try:
            result = _validate_one(path, args)
        except ValueError as error:  # an unknown --profile: the same for every file
            print(f"vellox: {error}", file=sys.stderr)
            return EXIT_ERROR
        except (_vellox.ValidationError, OSError) as error:
            message = str(error)
            print(f"vellox: {path}: {message}", file=sys.stderr)
            if args.json:
                print(
                    _json_line(
                        {
                            "file": os.fsdecode(path),
                            "profile": None,
                            "compliant": False,
                            "failures": [],
                            "error": {"kind": _error_kind(error), "rule": type(error).__name__, "message": message},
                        }
                    )
                )
            result = EXIT_ERROR
        status = max(status, result)
        sys.stdout.flush()
    return status


if __name__ == "__main__":
    sys.exit(main())
