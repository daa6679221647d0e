#!/usr/bin/env python3
"""Fails when a test of the build has no time limit: one that hangs would hold
up the whole run instead of failing on its own; or no TEST_PATIENCE in its
environment: its own waits would keep a quiet machine's bounds on a busy one.
Usage: time_limits_check.py CTEST BUILD_DIR   (asks ctest for the tests)
       time_limits_check.py --json FILE       (a list ctest wrote before)
Exit status 0 when every test has both, 1 naming those without."""

import json
import os
import signal
import subprocess
import sys

# ctest lists the tests after asking each test program for its cases.
BOUND = 300 * max(1, int(os.environ.get("TEST_PATIENCE", "1") or 1))


def listed_by_ctest(ctest, build):
    with subprocess.Popen([ctest, "--show-only=json-v1", "--test-dir", build], stdout=subprocess.PIPE,
                          start_new_session=True) as run:
        try:
            out, _ = run.communicate(timeout=BOUND)
        except subprocess.TimeoutExpired:
            # ctest and the programs it asked, all of its group.
            os.killpg(run.pid, signal.SIGKILL)
            run.communicate()
            sys.exit(f"ctest ran past its bound of {BOUND} s and was ended with its process group")
    if run.returncode != 0:
        sys.exit(f"ctest --show-only failed with status {run.returncode}")
    return out


def main(args):
    if len(args) == 2 and args[0] == "--json":
        with open(args[1], "rb") as f:
            listing = f.read()
    elif len(args) == 2:
        listing = listed_by_ctest(args[0], args[1])
    else:
        sys.exit(__doc__)
    tests = json.loads(listing).get("tests", [])
    if not tests:
        sys.exit("ctest lists no tests")
    # A program not built yet stands as one placeholder that runs nothing.
    tests = [t for t in tests if not t["name"].endswith("_NOT_BUILT")]

    def values(test, name):
        return [p.get("value") for p in test.get("properties", []) if p.get("name") == name]

    without = [t["name"] for t in tests if not any(float(v or 0) > 0 for v in values(t, "TIMEOUT"))]
    for name in without:
        print(f"{name} has no time limit (TIMEOUT)", file=sys.stderr)
    impatient = [t["name"] for t in tests
                 if not any(str(e).startswith("TEST_PATIENCE=") for v in values(t, "ENVIRONMENT")
                            for e in (v if isinstance(v, list) else [v]))]
    for name in impatient:
        print(f"{name} has no TEST_PATIENCE in its environment", file=sys.stderr)
    return 1 if without or impatient else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
