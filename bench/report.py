#!/usr/bin/env python3
"""Turns the raw figures of scripts/bench.sh into one Markdown table of medians.

Each raw line is "<kind> key=value ...". A "shipped" line is one interleaved round, in which
every timed program ran once; an "inprocess" line is one round of extraction and floor in one
process. Every ratio is taken within a round, and the table gives the median of those ratios
beside the medians of the times. Usage: report.py RAW_FILE"""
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


def ratio(rows, top, bottom):
    """The median of the per-round ratios top / bottom."""
    return median([r[top] / r[bottom] for r in rows if isinstance(r.get(top), float) and r.get(bottom)])


def verdict(ok):
    return "met" if ok else "**not met**"


def check_rows(rows, inner, payloads):
    """The payload check before extraction: what it adds to the shipped payload's extraction and
    to the largest one's (targets: at most 1 ms and 3 %)."""
    checks = defaultdict(list)
    for r in rows["check"]:
        checks[r["tag"]].append(r["check_ms"])
    out = []
    if "shipped" in checks:
        ms = median(checks["shipped"])
        out.append(f"| payload check (CRC-32 of every resource) before extraction, shipped payload | {ms:.2f} ms "
                   f"({ms / median([r['extract_ms'] for r in inner['shipped']]) * 100:.1f} % of its extraction) | "
                   f"≤ 1 ms | {verdict(ms <= 1)} |")
    measured = [t for t in checks if t != "shipped" and t in inner]
    if measured:
        tag = max(measured, key=lambda t: payloads[t]["bytes"])
        ms = median(checks[tag])
        extract = median([r["extract_ms"] for r in inner[tag]])
        out.append(f"| the same check, largest payload ({tag}, {payloads[tag]['bytes'] / MIB:.0f} MiB) | "
                   f"{ms:.1f} ms = {ms / extract * 100:.1f} % of its extraction ({extract:.0f} ms) | ≤ 3 % | "
                   f"{verdict(ms <= 0.03 * extract)} |")
    return out


# The Next click of the main window to the licence dialog shown, painted and answering, as
# measured at fe8ad74 (bench/startup.sh, 30 rounds); start-up work moved after the first window
# may make it at most 5 ms slower.
NEXT_BEFORE_MS = 16.5
NEXT_ALLOWANCE_MS = 5.0

# The three moments of a first window that startup_probe.exe reports, and the targets of each
# against the NSIS UI installer's first page and the trivial window (None: no target).
STARTUP_MOMENTS = (
    ("window", "window visible", 0.75, 1.2),
    ("paint", "first paint done", None, None),
    ("ready", "ready for input (WaitForInputIdle)", 0.75, None),
)


def startup_rows(rounds, ours, next_key=None, label="ours (main window)"):
    """The start-up rows: each moment of ours, NSIS's and the trivial window's, and ours as
    ratios of the other two taken within the rounds; then the Next click."""
    out = []

    def ms(key):
        return median([r.get(key) for r in rounds])

    for moment, what, nsis_target, trivial_target in STARTUP_MOMENTS:
        key = f"{ours}_{moment}_ms"
        nsis_key, trivial_key = f"start_nsis_{moment}_ms", f"start_trivial_{moment}_ms"
        out.append(f"| start-up, {what}: {label} / NSIS UI installer (first page) / trivial window | "
                   f"{ms(key):.1f} / {ms(nsis_key):.1f} / {ms(trivial_key):.1f} ms | | |")
        for other, other_key, target in (("NSIS", nsis_key, nsis_target), ("the trivial window", trivial_key,
                                                                             trivial_target)):
            value = ratio(rounds, key, other_key)
            if target is None:
                out.append(f"| ({what}, ours ÷ {other}) | {value:.2f}× | | |")
            else:
                out.append(f"| {what}, ours ÷ {other} | {value:.2f}× | ≤ {target}× | {verdict(value <= target)} |")
    if next_key and any(f"{next_key}_next_ms" in r for r in rounds):
        value = ms(f"{next_key}_next_ms")
        if NEXT_BEFORE_MS is None:
            out.append(f"| the Next click to the licence dialog shown and answering | {value:.1f} ms | | |")
        else:
            limit = NEXT_BEFORE_MS + NEXT_ALLOWANCE_MS
            out.append(f"| the Next click to the licence dialog shown and answering | {value:.1f} ms | ≤ {limit:.1f} ms "
                       f"({NEXT_BEFORE_MS:.1f} + {NEXT_ALLOWANCE_MS:.0f}) | {verdict(value <= limit)} |")
    return out


def main(path):
    rows = parse(path)
    machine = rows["machine"][0] if rows["machine"] else {}
    rounds = rows["shipped"]
    out = []
    add = out.append
    failed = sum(1 for r in rounds for key in r if key.endswith("_failed"))
    add(f"Shipped payload: {len(rounds)} interleaved rounds; each ratio is the median of the per-round ratios"
        f"{f'; {failed} failed measurements left out (see scripts/bench.sh output)' if failed else ''}.")
    add("")
    add("| measure | figure | target | verdict |")
    add("|---|---|---|---|")

    def ms(key):
        return median([r.get(key) for r in rounds])

    # 1. Install through the UI, both driven by one driver.
    ui = ratio(rounds, "ours_install_ms", "nsisui_install_ms")
    add(f"| install through the UI: ours, licence OK → success text | {ms('ours_install_ms'):.0f} ms | | |")
    add(f"| install through the UI: NSIS UI installer, Install → completed page | {ms('nsisui_install_ms'):.0f} ms | | |")
    add(f"| install through the UI, ours ÷ NSIS | {ui:.3f}× | ≤ 0.15× | {verdict(ui <= 0.15)} |")
    add(f"| (ours from the Next click, licence dialog included) | {ms('ours_next_ms'):.0f} ms | | |")

    # 2. Start-up: the first window visible, painted, ready for input; the Next click.
    out.extend(startup_rows(rounds, "start_ours", "next_ours"))

    # 3. Silent installs and whole processes: informational.
    silent = ratio(rounds, "harness_wall_ms", "silent_wall_ms")
    add(f"| (informational) whole process: harness / NSIS `/S` / NSIS `/S /NCRC` | {ms('harness_wall_ms'):.0f} / "
        f"{ms('silent_wall_ms'):.0f} / {ms('ncrc_wall_ms'):.0f} ms | | |")
    add(f"| (informational) harness ÷ NSIS `/S` | {silent:.2f}× | | |")
    if any("x86_wall_ms" in r for r in rounds):
        add(f"| (informational) NSIS x86 stub `/S`, run natively as 32-bit | {ms('x86_wall_ms'):.0f} ms | | |")
    add(f"| (informational) whole process: the write floor / a do-nothing program | {ms('floor_wall_ms'):.0f} / "
        f"{ms('nothing_wall_ms'):.0f} ms | | |")

    # 4. Extraction against the floor in one process.
    inner = defaultdict(list)
    for r in rows["inprocess"]:
        inner[r["tag"]].append(r)
    shipped = inner.get("shipped", [])
    floor = ratio(shipped, "extract_ms", "write_ms")
    add(f"| extraction ÷ floor in one process, shipped payload ({median([r['extract_ms'] for r in shipped]):.1f} / "
        f"{median([r['write_ms'] for r in shipped]):.1f} ms, {len(shipped)} rounds) | {floor:.2f}× | ≤ 1.15× | "
        f"{verdict(floor <= 1.15)} |")
    # Steps timed apart beside the floor: each row sets the extraction against the floor with that
    # step and the ones above it added.
    added = ["write_ms"]
    for key, label in (("delete_ms", "deleting file.lst after the floor's writes, which the design adds"),
                       ("lookup_ms", "reading the manifest and finding every file's resource by name, which the "
                                     "floor does before its clock")):
        added.append(key)
        held = [r for r in shipped if all(k in r for k in added)]
        if held:
            add(f"| ({label}: {median([r[key] for r in held]):.2f} ms; extraction ÷ floor and the steps to here) | "
                f"{median([r['extract_ms'] / sum(r[k] for k in added) for r in held]):.2f}× | | |")
    bare = [r for r in shipped if "bare_ms" in r]
    if bare:
        add(f"| (the same on a gauge without a window: no repaints) | {median([r['bare_ms'] for r in bare]):.1f} ms, "
            f"{ratio(bare, 'bare_ms', 'write_ms'):.2f}× | | |")
    over = [r for r in shipped if "over_ms" in r]
    if over:
        over_ratio = ratio(over, "over_ms", "floor_over_ms")
        add(f"| over an earlier installation of the same files: extraction / the floor's writes over it (each "
            f"earlier file goes aside until the end, the new one is created under its name) | "
            f"{median([r['over_ms'] for r in over]):.1f} / {median([r['floor_over_ms'] for r in over]):.1f} ms, "
            f"{over_ratio:.2f}× | ≤ 2.75× | {verdict(over_ratio <= 2.75)} |")
    undo = [r for r in shipped if "undo_ms" in r]
    if undo:
        add(f"| (informational) the undo: a failure at the last file over an earlier installation, to its return "
            f"(every file written, then all put back) / the floor's writes over it | "
            f"{median([r['undo_ms'] for r in undo]):.1f} / {median([r['floor_over_ms'] for r in undo]):.1f} ms, "
            f"{ratio(undo, 'undo_ms', 'floor_over_ms'):.2f}× | | |")

    payloads = {r["tag"]: r for r in rows["payload"]}
    images = {r["tag"]: r["bytes"] for r in rows["image"]}
    builds = {r["tag"]: r.get("build_s") for r in rows["build"] if "tag" in r}
    memory = defaultdict(list)
    for r in rows["memory"]:
        memory[r["tag"]].append(r)
    scale = []
    for tag, runs in inner.items():
        p = payloads[tag]
        scale.append({
            "tag": tag, "files": int(p["files"]), "bytes": p["bytes"], "rounds": len(runs),
            "ms": median([r["extract_ms"] for r in runs]), "floor_ms": median([r["write_ms"] for r in runs]),
            "ratio": ratio(runs, "extract_ms", "write_ms"),
            "with_delete": median([r["extract_ms"] / (r["write_ms"] + r["delete_ms"]) for r in runs
                                   if isinstance(r.get("delete_ms"), float)]),
            "private": max(r["peak_private"] for r in memory[tag]), "ws": max(r["peak_ws"] for r in memory[tag]),
            "image": images.get(tag, 0.0), "build": builds.get(tag),
        })
    held = [s for s in scale if s["tag"] != "shipped" and (s["files"] >= 1000 or s["bytes"] / s["files"] >= MIB)]
    if held:
        worst = max(s["ratio"] for s in held)
        add(f"| extraction ÷ floor in one process, from 1,000 files and the large payloads "
            f"({', '.join(s['tag'] for s in sorted(held, key=lambda s: (s['bytes'] / s['files'] > 4 * KIB, s['bytes'])))}) | "
            f"{min(s['ratio'] for s in held):.2f}-{worst:.2f}× | ≤ 1.10× | {verdict(worst <= 1.10)} |")
        add(f"| (the same ÷ floor and deletion of file.lst) | {min(s['with_delete'] for s in held):.2f}-"
            f"{max(s['with_delete'] for s in held):.2f}× | | |")
    out.extend(check_rows(rows, inner, payloads))
    # Wine reads an image whose sections are not page-aligned in the file (MinGW aligns them to
    # 512 bytes) into private memory: the harness's image is counted in its private bytes.
    worst = max(scale, key=lambda s: s["private"] - s["image"])
    beyond = worst["private"] - worst["image"]
    add(f"| peak private bytes beyond the harness's image, worst payload ({worst['tag']}) | {beyond / MIB:.1f} MiB | "
        f"≤ 16 MiB | {verdict(beyond <= 16 * MIB)} |")

    # 5. Size.
    size = rows["size"][0]
    ours = size["exe"] - size["payload"] - size["art"] - size["licences"]
    nsis = rows["nsis"][0]
    add(f"| code overhead, i686 _setup.exe ({size['exe'] / KIB:.0f} KiB less payload {size['payload'] / KIB:.0f} KiB, "
        f"artwork {size['art'] / KIB:.0f} KiB, licences {size['licences'] / KIB:.0f} KiB) | {ours / KIB:.1f} KiB | "
        f"no growth | |")
    add(f"| NSIS stubs (zlib, unicode): x86 / amd64 | {nsis['stub_x86'] / KIB:.1f} / {nsis['stub_amd64'] / KIB:.1f} KiB | | |")
    add(f"| NSIS peers less their payload: x86 / amd64 silent / amd64 Modern UI | "
        f"{(nsis['x86'] - nsis['payload']) / KIB:.1f} / {(nsis['silent'] - nsis['payload']) / KIB:.1f} / "
        f"{(nsis['ui'] - nsis['payload']) / KIB:.1f} KiB | | |")

    add("")
    add("| payload | files | MiB | rounds | extract (median) | floor | ÷ floor | ÷ floor and deletion | per file | per MiB | peak private "
        "| peak working set | image | resource build |")
    add("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for s in sorted(scale, key=lambda s: (s["bytes"] / s["files"] > 4 * KIB, s["files"], s["bytes"])):
        build = s["build"]
        build_text = f"{build:.0f} s" if isinstance(build, float) and build == build else "-"
        add(f"| {s['tag']} | {s['files']} | {s['bytes'] / MIB:.1f} | {s['rounds']} | {s['ms']:.1f} ms | "
            f"{s['floor_ms']:.1f} ms | {s['ratio']:.2f}× | {s['with_delete']:.2f}× | {s['ms'] / s['files'] * 1000:.0f} µs | "
            f"{s['ms'] / (s['bytes'] / MIB):.2f} ms | {s['private'] / MIB:.1f} MiB | {s['ws'] / MIB:.1f} MiB | "
            f"{s['image'] / MIB:.1f} MiB | {build_text} |")

    load = {k: v for r in rows["load"] for k, v in r.items()}
    add("")
    add(f"Machine: {machine.get('nproc', 0):.0f} CPUs, {str(machine.get('cpu', '?')).replace('_', ' ')}, "
        f"{str(machine.get('wine', '?')).replace('_', ' ')}, 64-bit prefix; 32-bit programs run natively: "
        f"{machine.get('native32', '?')}; load average before/after {load.get('before', '?')} / "
        f"{load.get('after', '?')}; {machine.get('date', '?')}.")
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
