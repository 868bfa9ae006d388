#!/usr/bin/env python3
"""Turns the raw figures of scripts/bench.sh into one Markdown table of medians.

Each raw line is "<kind> key=value ...". Ratios are taken within a run (harness and floor back
to back, the setup program and the trivial window back to back), then their median.
Usage: report.py RAW_FILE"""
import statistics
import sys
from collections import defaultdict

KIB, MIB = 1024, 1024 * 1024


def parse(path):
    rows = defaultdict(list)
    for line in open(path):
        parts = line.split()
        if not parts:
            continue
        fields = {}
        for part in parts[1:]:
            if "=" in part:
                key, value = part.split("=", 1)
                try:
                    fields[key] = float(value)
                except ValueError:
                    fields[key] = value
        rows[parts[0]].append(fields)
    return rows


def median(values):
    values = [v for v in values if isinstance(v, float)]
    return statistics.median(values) if values else float("nan")


def verdict(ok):
    return "met" if ok else "**not met**"


def spread(values):
    """Largest deviation from the median of the set, in percent."""
    mid = statistics.median(values)
    return max(abs(v - mid) for v in values) / mid * 100


def check_rows(rows, pairs, payloads):
    """The payload check before extraction: what it adds to the shipped payload's extraction and
    to the largest one's (targets: at most 1 ms and 3 %)."""
    checks = defaultdict(list)
    for r in rows["check"]:
        checks[r["tag"]].append(r["check_ms"])
    out = []
    if "shipped" in checks:
        ms = median(checks["shipped"])
        out.append(f"| payload check (CRC-32 of every resource) before extraction, shipped payload | {ms:.2f} ms "
                   f"({ms / median([r['extract_ms'] for r in pairs['shipped']]) * 100:.1f} % of its extraction) | "
                   f"≤ 1 ms | {verdict(ms <= 1)} |")
    measured = [t for t in checks if t != "shipped" and t in pairs]
    if measured:
        tag = max(measured, key=lambda t: payloads[t]["bytes"])
        ms = median(checks[tag])
        extract = median([r["extract_ms"] for r in pairs[tag]])
        out.append(f"| the same check, largest payload ({tag}, {payloads[tag]['bytes'] / MIB:.0f} MiB) | "
                   f"{ms:.1f} ms = {ms / extract * 100:.1f} % of its extraction ({extract:.0f} ms) | ≤ 3 % | "
                   f"{verdict(ms <= 0.03 * extract)} |")
    return out


def main(path):
    rows = parse(path)
    pairs = defaultdict(list)
    for r in rows["pair"]:
        pairs[r["tag"]].append(r)
    payloads = {r["tag"]: r for r in rows["payload"]}
    images = {r["tag"]: r["bytes"] for r in rows["image"]}
    builds = {r["tag"]: r.get("build_s") for r in rows["build"] if "tag" in r}
    machine = rows["machine"][0] if rows["machine"] else {}
    can32 = machine.get("can32") == "yes"

    out = []
    add = out.append
    add("| measure | figure | target | verdict |")
    add("|---|---|---|---|")

    # 1. The shipped payload.
    install = rows["install"]
    shipped = pairs["shipped"]
    harness_wall = median([r["harness_wall_ms"] for r in shipped])
    add(f"| install, ours through the UI: Next click → success text (licence dialog included) | "
        f"{median([r['next_ms'] for r in install]):.0f} ms | | |")
    add(f"| install, ours through the UI: licence OK → success text | "
        f"{median([r['accept_ms'] for r in install]):.0f} ms | | |")
    add(f"| install, harness as a whole process (extract {median([r['extract_ms'] for r in shipped]):.1f} ms"
        f" + English rules {median([r['rules_ms'] for r in shipped]):.1f} ms inside) | {harness_wall:.0f} ms | | |")
    nsis_runs = rows["nsisrun"]
    if can32 and nsis_runs:
        silent = median([r["silent_ms"] for r in nsis_runs])
        ncrc = median([r["ncrc_ms"] for r in nsis_runs])
        ratio = harness_wall / silent
        add(f"| install, NSIS silent (/S) / with /NCRC | {silent:.0f} / {ncrc:.0f} ms | | |")
        add(f"| harness ÷ NSIS silent | {ratio:.2f}× | ≤ 0.8× | {verdict(ratio <= 0.8)} |")
    else:
        add("| install, NSIS silent (/S) and /NCRC | n/a (this machine cannot run 32-bit programs) | | |")
        add("| harness ÷ NSIS silent | n/a (this machine cannot run 32-bit programs) | ≤ 0.8× | not measured |")

    # 2. The write floor.
    floor_ratio = median([r["extract_ms"] / r["write_ms"] for r in shipped])
    add(f"| extraction ÷ write floor, shipped payload (floor {median([r['write_ms'] for r in shipped]):.1f} ms) | "
        f"{floor_ratio:.2f}× | ≤ 1.25× | {verdict(floor_ratio <= 1.25)} |")

    out.extend(check_rows(rows, pairs, payloads))

    bare = rows["windowless"]
    if bare:
        bare_ms = median([r["bare_extract_ms"] for r in bare])
        add(f"| the same extraction with a windowless gauge (no repaints) ÷ the same floor | "
            f"{bare_ms:.1f} ms = {bare_ms / median([r['write_ms'] for r in shipped]):.2f}× | | |")

    # 3. Scale.
    scale = []
    for tag, runs in pairs.items():
        p = payloads[tag]
        ms = median([r["extract_ms"] for r in runs])
        scale.append({
            "tag": tag, "files": int(p["files"]), "bytes": p["bytes"], "ms": ms,
            "floor": median([r["extract_ms"] / r["write_ms"] for r in runs]),
            "private": median([r["peak_private"] for r in runs]), "ws": median([r["peak_ws"] for r in runs]),
            "image": images.get(tag, 0.0),
            "build": builds.get(tag),
        })
    small = sorted((s for s in scale if s["bytes"] / s["files"] <= 4 * KIB), key=lambda s: s["files"])
    large = sorted((s for s in scale if s["tag"] == "shipped" or s["bytes"] / s["files"] >= MIB),
                   key=lambda s: s["bytes"])
    if len(small) > 1:
        per_file = [s["ms"] / s["files"] for s in small]
        dev = spread(per_file)
        add(f"| per-file cost, {small[0]['files']} → {small[-1]['files']} files of 1 KiB | "
            f"{min(per_file) * 1000:.0f}-{max(per_file) * 1000:.0f} µs (±{dev:.0f} % of the median) | ±25 % | "
            f"{verdict(dev <= 25)} |")
    if len(large) > 1:
        per_mb = [s["ms"] / (s["bytes"] / MIB) for s in large]
        dev = spread(per_mb)
        add(f"| per-MiB cost, {large[0]['bytes'] / MIB:.1f} → {large[-1]['bytes'] / MIB:.0f} MiB | "
            f"{min(per_mb):.2f}-{max(per_mb):.2f} ms (±{dev:.0f} % of the median) | ±25 % | {verdict(dev <= 25)} |")
    big = [s for s in large if s["tag"] != "shipped"]
    if len(big) > 1:
        per_mb = [s["ms"] / (s["bytes"] / MIB) for s in big]
        dev = spread(per_mb)
        add(f"| per-MiB cost, large payloads only, {big[0]['bytes'] / MIB:.0f} → {big[-1]['bytes'] / MIB:.0f} MiB | "
            f"{min(per_mb):.2f}-{max(per_mb):.2f} ms (±{dev:.0f} % of the median) | | |")
    # Wine reads an image whose sections are not page-aligned in the file (MinGW aligns them to
    # 512 bytes) into private memory: the harness's image is counted in its private bytes.
    worst = max(scale, key=lambda s: s["private"] - s["image"])
    beyond = worst["private"] - worst["image"]
    add(f"| peak private bytes beyond the harness's image, worst payload ({worst['tag']}) | {beyond / MIB:.1f} MiB | "
        f"≤ 16 MiB | {verdict(beyond <= 16 * MIB)} |")

    # 4. Size.
    size = rows["size"][0]
    ours = size["exe"] - size["payload"] - size["art"] - size["licences"]
    nsis = rows["nsis"][0]
    peer = nsis["exe"] - (nsis["payload"] - nsis["manifest"])
    add(f"| code overhead, i686 _setup.exe ({size['exe'] / KIB:.0f} KiB less payload {size['payload'] / KIB:.0f} KiB, "
        f"artwork {size['art'] / KIB:.0f} KiB, licences {size['licences'] / KIB:.0f} KiB) | {ours / KIB:.1f} KiB | "
        f"≤ 96 KiB | {verdict(ours <= 96 * KIB)} |")
    add(f"| NSIS peer overhead (SetCompress off; installer less its payload) | {peer / KIB:.1f} KiB | | |")

    # 5. Start-up.
    start = rows["startup"]
    ratio = median([r["setup_ms"] / r["trivial_ms"] for r in start])
    add(f"| start to visible window, _setup.exe / trivial window | {median([r['setup_ms'] for r in start]):.0f} / "
        f"{median([r['trivial_ms'] for r in start]):.0f} ms = {ratio:.2f}× | ≤ 1.5× | {verdict(ratio <= 1.5)} |")

    add("")
    add("| payload | files | MiB | extract (median) | per file | per MiB | ÷ floor | peak private | peak working set "
        "| image | resource build |")
    add("|---|---|---|---|---|---|---|---|---|---|---|")
    for s in sorted(scale, key=lambda s: (s["bytes"] / s["files"] > 4 * KIB, s["files"], s["bytes"])):
        build = s["build"]
        build_text = f"{build:.0f} s" if isinstance(build, float) and build == build else "-"
        add(f"| {s['tag']} | {s['files']} | {s['bytes'] / MIB:.1f} | {s['ms']:.1f} ms | "
            f"{s['ms'] / s['files'] * 1000:.0f} µs | {s['ms'] / (s['bytes'] / MIB):.2f} ms | {s['floor']:.2f}× | "
            f"{s['private'] / MIB:.1f} MiB | {s['ws'] / MIB:.1f} MiB | {s['image'] / MIB:.1f} MiB | {build_text} |")

    load = {k: v for r in rows["load"] for k, v in r.items()}
    add("")
    add(f"Machine: {machine.get('nproc', 0):.0f} CPUs, {str(machine.get('cpu', '?')).replace('_', ' ')}, "
        f"{str(machine.get('wine', '?')).replace('_', ' ')}, 64-bit prefix; load average before/after "
        f"{load.get('before', '?')} / {load.get('after', '?')}; {machine.get('date', '?')}.")
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
