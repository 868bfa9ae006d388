#!/usr/bin/env python3
"""The table of bench/uiinstall.sh: for each setup program measured (s0 is this tree's), the
install through the UI from the licence's OK click and from the Next click, the NSIS UI peer's
install, and the medians of the ratios within each round. Usage: report_uiinstall.py RAW_FILE NAME..."""
import sys

from report import median, parse, ratio


def main(path, names):
    rows = parse(path)
    rounds = rows["uiinstall"]
    load = {k: v for r in rows["load"] for k, v in r.items()}
    failed = sum(1 for r in rounds for k in r if k.endswith("_failed"))
    print(f"{len(rounds)} interleaved rounds ({failed} failed measurements left out); load average "
          f"before/after {load.get('before', '?')} / {load.get('after', '?')}")
    print()
    nsis = median([r.get("nsisui_install_ms") for r in rounds])
    print(f"NSIS UI peer, Install to Completed: {nsis:.1f} ms (median)")
    print()
    print("| setup | licence OK to success text | from the Next click | ÷ NSIS, per round | ÷ s0, per round |")
    print("|---|---|---|---|---|")
    for name in names:
        install = median([r.get(f"ours_{name}_install_ms") for r in rounds])
        nxt = median([r.get(f"ours_{name}_next_ms") for r in rounds])
        against_nsis = ratio(rounds, f"ours_{name}_install_ms", "nsisui_install_ms")
        against_s0 = ratio(rounds, f"ours_{name}_install_ms", "ours_s0_install_ms") if name != "s0" else 1.0
        print(f"| {name} | {install:.1f} ms | {nxt:.1f} ms | {against_nsis:.3f}× | {against_s0:.3f}× |")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
