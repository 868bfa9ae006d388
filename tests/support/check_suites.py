#!/usr/bin/env python3
"""Checks that the suites CTest runs one by one are every suite of the test program.

Usage: check_suites.py "Suite1;Suite2;..." -- COMMAND...
COMMAND lists the program's tests (--gtest_list_tests). A parameterised suite lists as
"Prefix/Suite.", which the per-suite entries' filter "*/Suite.*" takes."""
import subprocess
import sys


def listed_suites(output):
    suites = set()
    for line in output.splitlines():
        if line and not line.startswith(" ") and line.endswith("."):
            suites.add(line[:-1].split("/")[-1])
    return suites


def main(argv):
    if len(argv) < 3 or argv[1] != "--":
        sys.exit(__doc__)
    expected = set(filter(None, argv[0].split(";")))
    result = subprocess.run(argv[2:], capture_output=True, text=True, errors="replace")
    if result.returncode != 0:
        sys.exit(f"check_suites: listing the tests failed ({result.returncode}): {result.stderr.strip()}")
    listed = listed_suites(result.stdout)
    if not listed:
        sys.exit("check_suites: the program listed no suite")
    missing, extra = sorted(listed - expected), sorted(expected - listed)
    for suite in missing:
        print(f"check_suites: {suite} is a suite of the program that no CTest entry runs")
    for suite in extra:
        print(f"check_suites: {suite} has a CTest entry but is no suite of the program")
    if missing or extra:
        return 1
    print(f"check_suites: {len(listed)} suites, each run by its own entry")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
