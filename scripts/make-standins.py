#!/usr/bin/env python3
"""Writes the stand-in payload into payload/: the manifest file.lst and one file per line
with the listed name and size. The content is deterministic, so running this again changes
nothing. Real vendor files replace these for a release build (-DPAYLOAD_DIR=...).

tekon42.exe and tekon42.e are fillers here: a build of payload/ carries in their place the
real programs built from standin/ with the tree's own toolchain, padded to these sizes."""
import os
import sys

VERSION = "1.00.034"
FILES = [
    ("Kp3v2.wzr", 11754), ("Kp3v3.wzr", 11754), ("Kp3v4.wze", 11754), ("Kp3v4.wzr", 11754),
    ("kp3v5.wze", 11754), ("kp3v5.wzr", 11754), ("kp3v6.wze", 11754), ("kp3v6.wzr", 11754),
    ("kp4.dfc", 6396), ("kp5.dfc", 6630), ("kp6.dfc", 15433), ("kp1v1.wze", 11754),
    ("kp1v1.wzr", 11754), ("kp7.dfc", 5602), ("Kp2v2_3.wzr", 11754), ("kp2v4.wze", 11754),
    ("KP2v4.wzr", 11754), ("CID.ENG", 26396), ("CID.POL", 34030),
    ("dane\\KP3 - kody monitorowania.prd", 11754), ("dane\\KP2 - kody monitorowania.prd", 11754),
    ("Tekon42.cnt", 1016), ("tekon42.e", 627200), ("tekon42.exe", 634368),
    ("TEKON42.HLP", 515348), ("Tekon42e.cnt", 965), ("Tekon42e.hlp", 492230),
    ("file.lst", None), ("KR8.wze", 11754), ("KR8.WZR", 11754),
]

CID_EVENTS = [
    (100, "Medical", "Pomoc medyczna"), (110, "Fire", "Pozar"), (120, "Panic", "Napad"),
    (121, "Duress", "Przymus"), (130, "Burglary", "Wlamanie"), (133, "24 hour zone", "Strefa 24h"),
    (137, "Tamper", "Sabotaz"), (301, "AC loss", "Brak zasilania 230V"),
    (302, "Low battery", "Niski stan akumulatora"), (305, "System reset", "Restart systemu"),
    (321, "Bell fault", "Awaria sygnalizatora"), (350, "Communication trouble", "Awaria komunikacji"),
    (401, "Open/close by user", "Uzbrojenie/rozbrojenie przez uzytkownika"),
    (403, "Automatic arm", "Automatyczne uzbrojenie"), (406, "Cancel", "Anulowanie"),
    (570, "Zone bypass", "Blokada strefy"), (602, "Periodic test", "Test okresowy"),
    (627, "Program mode entry", "Wejscie w tryb serwisowy"),
    (628, "Program mode exit", "Wyjscie z trybu serwisowego"),
]


def fit(text: bytes, size: int) -> bytes:
    """Repeats text to exactly size bytes."""
    return (text * (size // max(len(text), 1) + 1))[:size]


def content(name: str, size: int) -> bytes:
    lower = name.lower()
    if lower.endswith(".cnt"):
        english = lower.startswith("tekon42e")
        hlp = "Tekon42e.hlp" if english else "TEKON42.HLP"
        title = "TEKON42 service software" if english else "Program serwisowy TEKON42"
        head = f":Base {hlp}\r\n:Title {title}\r\n"
        topics = "".join(f"2 {'Topic' if english else 'Temat'} {i}=T42_{i:03d}\r\n" for i in range(1, 200))
        return fit((head + "1 " + title + "\r\n" + topics).encode("ascii"), size)
    if lower.startswith("cid."):
        english = lower.endswith(".eng")
        lines = "".join(
            f"E{code:03d}\t{en if english else pl}\r\nR{code:03d}\t{en if english else pl} restore\r\n"
            for code, en, pl in CID_EVENTS)
        return fit((("; Contact ID event definitions\r\n" if english else "; Kody zdarzen Contact ID\r\n")
                    + lines).encode("ascii"), size)
    # Opaque files of the installed application: a recognisable, name-specific pattern.
    seed = sum(name.encode()) & 0xFF
    block = bytes((seed + i * 7) & 0xFF for i in range(251)) + name.encode() + b"\0"
    return fit(block, size)


def main(out_dir: str) -> None:
    manifest = "".join(name + "\r\n" for name, _ in FILES) + VERSION + "\r\n"
    for name, size in FILES:
        path = os.path.join(out_dir, *name.split("\\"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = manifest.encode("ascii") if size is None else content(name, size)
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "payload"))
