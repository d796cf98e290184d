"""Fixed cost of the Python surface: importing vellox, and calls per second of
validate_pdf_bytes / is_pdf_compliant_bytes on a tiny document.

Run with the Python that has the package installed:
    .venv/bin/python bench/python_call_overhead.py
Targets: import under 50 ms; at least 20,000 calls per second on one core.
"""

from __future__ import annotations

import statistics
import subprocess
import sys
import time


def import_time_ms(runs: int = 15) -> float:
    """Median cost of `import vellox` measured inside fresh interpreters."""
    code = "import time; t = time.perf_counter(); import vellox; print(time.perf_counter() - t)"
    samples = [float(subprocess.check_output([sys.executable, "-c", code])) for _ in range(runs)]
    return statistics.median(samples) * 1000


def tiny_pdf() -> bytes:
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    bodies = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"]
    offsets = []
    for number, body in enumerate(bodies, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 4\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size 4 /Root 1 0 R /ID [<00> <00>] >>\nstartxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


def calls_per_second(function, data: bytes, seconds: float = 2.0) -> float:
    best = 0.0
    for _ in range(3):
        calls = 0
        start = time.perf_counter()
        while (elapsed := time.perf_counter() - start) < seconds / 3:
            for _ in range(100):
                function(data, profile="1b")
            calls += 100
        best = max(best, calls / elapsed)
    return best


def main() -> None:
    import vellox

    data = tiny_pdf()
    print(f"import vellox: {import_time_ms():.1f} ms (median of 15 fresh interpreters; target < 50 ms)")
    print(f"validate_pdf_bytes, {len(data)}-byte document: "
          f"{calls_per_second(vellox.validate_pdf_bytes, data):,.0f} calls/s (target >= 20,000)")
    print(f"is_pdf_compliant_bytes, same document: "
          f"{calls_per_second(vellox.is_pdf_compliant_bytes, data):,.0f} calls/s")


if __name__ == "__main__":
    main()
