"""Enumerations shared by the extension module and its callers."""

from __future__ import annotations

import enum

__all__ = ["ValidationProfile", "FailureCategory"]


class ValidationProfile(str, enum.Enum):
    """A conformance profile; ``value`` is its short name."""

    PDFA_1B = "1b"
    PDFA_1A = "1a"
    PDFA_2B = "2b"
    PDFA_2A = "2a"
    PDFA_2U = "2u"
    PDFA_3B = "3b"
    PDFA_3A = "3a"
    PDFA_3U = "3u"
    PDFUA_1 = "ua1"

    def __str__(self) -> str:
        return self.value


class FailureCategory(str, enum.Enum):
    """Whether a failure concerns the document's metadata or anything else."""

    CONFORMANCE = "conformance"
    METADATA = "metadata"

    def __str__(self) -> str:
        return self.value
