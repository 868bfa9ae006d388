#!/usr/bin/env python3
"""The table of bench/startup.sh: for each setup program measured (s0 is this tree's), the
start-up rows of make bench's table, and beside them each other program against s0 within the
same rounds. Usage: report_startup.py RAW_FILE NAME..."""
import sys

from report import median, parse, ratio, startup_rows


def main(path, names):
    rows = parse(path)
    rounds = rows["startup"]
    load = {k: v for r in rows["load"] for k, v in r.items()}
    print(f"{len(rounds)} interleaved rounds; load average before/after {load.get('before', '?')} / "
          f"{load.get('after', '?')}")
    for name in names:
        print()
        print(f"{name}:")
        print()
        print("| measure | figure | target | verdict |")
        print("|---|---|---|---|")
        print("\n".join(startup_rows(rounds, f"start_{name}", f"next_{name}", label=name)))
    if len(names) > 1:
        print()
        print("| per round, against s0 | " + " | ".join(names[1:]) + " |")
        print("|---|" + "---|" * (len(names) - 1))
        for moment in ("window", "paint", "ready"):
            cells = [f"{ratio(rounds, f'start_{n}_{moment}_ms', f'start_s0_{moment}_ms'):.3f}×" for n in names[1:]]
            print(f"| {moment} | " + " | ".join(cells) + " |")
        cells = [f"{median([r[f'next_{n}_next_ms'] - r['next_s0_next_ms'] for r in rounds if f'next_{n}_next_ms' in r and 'next_s0_next_ms' in r]):+.1f} ms"
                 for n in names[1:]]
        print("| Next click, difference | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
