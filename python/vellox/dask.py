"""Validating a collection on a Dask cluster (``pip install vellox[dask]``).

>>> from distributed import Client
>>> import vellox.dask
>>> with Client("tcp://scheduler:8786") as client:
...     records = vellox.dask.validate_paths(["/archive/2024"], client=client, profile="2b")

Each task validates a small chunk of files with ``vellox.validate_batch``
inside the Dask worker, so every file still runs in a process of its own
with its own time limit: a file that crashes or hangs the validator costs
that file, never the Dask worker or the other files of the chunk. The
paths must be readable by the workers (a shared file system).
"""

from __future__ import annotations

import os
from collections.abc import Iterable
from typing import Any

from ._batch import (
    DEFAULT_TIMEOUT,
    BatchResult,
    _limits_dict,
    canonical_profile,
    error_result,
    expand_paths,
    validate_batch,
)
from ._worker import os_error_message

DEFAULT_CHUNK_SIZE = 16

__all__ = ["validate_paths", "DEFAULT_CHUNK_SIZE"]


def _validate_chunk(paths: list[str], options: dict[str, Any]) -> list[dict[str, Any]]:
    """Runs on a Dask worker: the records of one chunk, in the chunk's order."""
    import _vellox

    limits = _vellox.SafetyLimits(**options["limits"]) if options["limits"] else None
    results: dict[str, BatchResult] = {}
    for result in validate_batch(
        paths, profile=options["profile"], limits=limits, lazy=options["lazy"], jobs=1, timeout=options["timeout"]
    ):
        results[result.path] = result
    return [results[path].record for path in paths if path in results]


def validate_paths(
    paths: Iterable[str | os.PathLike[str]],
    *,
    client: Any = None,
    profile: Any = None,
    limits: Any = None,
    lazy: bool = False,
    timeout: float | None = DEFAULT_TIMEOUT,
    chunk_size: int = DEFAULT_CHUNK_SIZE,
) -> list[dict[str, Any]]:
    """Validates files on a Dask cluster and returns one JSON-ready record
    per file (the report's JSON form with its "file" member, or an error
    record), in the order of the files.

    Folders among ``paths`` are walked here, on the calling machine, for
    ``*.pdf`` files. ``client`` is a ``distributed.Client`` (by default the
    current one); ``profile``, ``limits``, ``lazy`` and ``timeout`` are those
    of ``vellox.validate_batch``. One task validates ``chunk_size`` files.
    """
    from distributed import default_client

    if chunk_size < 1:
        raise ValueError("chunk_size must be at least 1")
    if client is None:
        client = default_client()
    options = {
        "profile": canonical_profile(profile),
        "limits": _limits_dict(limits),
        "lazy": bool(lazy),
        "timeout": timeout,
    }
    records: list[dict[str, Any]] = []
    files: list[str] = []
    for path, error in expand_paths(paths):
        if error is not None:
            records.append(error_result(path, "input_io", os_error_message(error)).record)
        else:
            files.append(path)
    chunks = [files[start : start + chunk_size] for start in range(0, len(files), chunk_size)]
    futures = client.map(_validate_chunk, chunks, options=options, pure=False)
    for chunk in client.gather(futures):
        records.extend(chunk)
    return records
