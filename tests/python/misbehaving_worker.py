"""A batch worker for tests: a file whose name contains "crash" kills the
worker with SIGSEGV, and one whose name contains "hang" never finishes.
Every other file is validated as usual."""

import os
import signal
import time

from vellox import _worker

_validate_one = _worker.validate_one


def validate_one(path, options):
    name = os.path.basename(path)
    if "crash" in name:
        os.kill(os.getpid(), signal.SIGSEGV)
    if "hang" in name:
        time.sleep(3600)
    return _validate_one(path, options)


if __name__ == "__main__":
    _worker.validate_one = validate_one
    _worker.main()
