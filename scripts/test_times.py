#!/usr/bin/env python3
"""Prints the time the tests of each kind took, from CTest's JUnit report: the static checks, and
the Wine tests of each prefix (their tests take turns, so each prefix's sum is its wall time)."""
import sys
import xml.etree.ElementTree as ET


def group(name):
    parts = name.split(".")
    if parts[0] == "static":
        return "static checks"
    if parts[0] in ("testbed", "long_install"):
        return "test bed steps and clean-up"
    prefix = next((p for p in parts if p in ("win64", "win32")), "other")
    label = {"win64": "64-bit prefix (WoW64)", "win32": "32-bit prefix"}.get(prefix, prefix)
    return f"Wine tests, {label}"


def main(path):
    totals = {}
    for case in ET.parse(path).getroot().iter("testcase"):
        name = case.get("name", "")
        totals.setdefault(group(name), []).append((name, float(case.get("time", "0"))))
    print("test: time by kind (sum of each kind's tests)")
    for kind in sorted(totals):
        cases = totals[kind]
        longest = sorted(cases, key=lambda c: -c[1])[:6]
        detail = ", ".join(f"{n} {t:.0f} s" for n, t in longest if t >= 1)
        print(f"  {kind:<44} {sum(t for _, t in cases):7.1f} s   longest: {detail}")


if __name__ == "__main__":
    main(sys.argv[1])
