"""PDF/A and PDF/UA conformance validation.

>>> import vellox
>>> report = vellox.validate_pdf("file.pdf", profile="2b")
>>> report.is_compliant
"""

from __future__ import annotations

import _vellox
from _vellox import *  # noqa: F401,F403  (the names listed in _vellox.__all__)

from ._enums import FailureCategory, ValidationProfile

__all__ = [*_vellox.__all__, "ValidationProfile", "FailureCategory"]
