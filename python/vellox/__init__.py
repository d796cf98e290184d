"""PDF/A and PDF/UA conformance validation.

>>> import vellox
>>> report = vellox.validate_pdf("file.pdf", profile="2b")
>>> report.is_compliant

Many files, each in a worker process, results as they complete:

>>> for result in vellox.validate_batch(["folder/"], profile="2b", timeout=60):
...     print(result.path, result.compliant, result.error_kind)
"""

from __future__ import annotations

import _vellox
from _vellox import *  # noqa: F401,F403  (the names listed in _vellox.__all__)

from ._batch import BatchResult, find_pdf_files, validate_batch
from ._enums import FailureCategory, ValidationProfile

__all__ = [*_vellox.__all__, "ValidationProfile", "FailureCategory", "validate_batch", "BatchResult", "find_pdf_files"]
