#!/usr/bin/env python3
"""What a release build made, read from the files themselves: the setup program's path, size,
payload version, the payload's files and bytes as embedded, whether it is signed and by whom,
and its SHA-256.

Usage: summary.py EXE PAYLOAD_FILES [OSSLSIGNCODE]
PAYLOAD_FILES is the payload as embedded (the payload target's T42_PAYLOAD_FILES: file.lst and
links to every listed file). OSSLSIGNCODE reads the signer of a signed program; without it a
signed program is only said to be signed."""
import hashlib
import os
import re
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import payload_rc  # noqa: E402

SECURITY_DIRECTORY = 4  # the certificate table, where an Authenticode signature lives


def certificate_table_size(data: bytes) -> int:
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    directories = pe + 24 + (96 if magic == 0x10B else 112)
    return struct.unpack_from("<II", data, directories + 8 * SECURITY_DIRECTORY)[1]


def signer(exe: str, osslsigncode: str) -> str:
    """The signing certificate's subject and issuer, its signing time and timestamp, as
    osslsigncode reads them (its verdict against the system's CAs does not matter here)."""
    done = subprocess.run([osslsigncode, "verify", "-in", exe], capture_output=True, text=True)
    text = done.stdout
    found = re.search(r"Signer #0:\s*Subject: (.*)\n\s*Issuer : (.*)", text)
    if not found:
        return "yes (osslsigncode names no signer)"
    parts = [f"by {found.group(1).strip()}, issued by {found.group(2).strip()}"]
    when = re.search(r"Signing time: (.*)", text)
    if when:
        parts.append(f"signing time {when.group(1).strip()}")
    parts.append("no timestamp" if "Timestamp is not available" in text else "timestamped")
    return "; ".join(parts)


def summary(exe: str, files: str, osslsigncode: str = None) -> list:
    with open(exe, "rb") as f:
        data = f.read()
    with open(os.path.join(files, payload_rc.MANIFEST), "rb") as f:
        version = payload_rc.split_lines(f.read())[-1]
    count, total = 0, 0
    for folder, _, names in os.walk(files):
        for name in names:
            count += 1
            total += os.path.getsize(os.path.join(folder, name))
    if not certificate_table_size(data):
        signed = "no"
    elif osslsigncode:
        signed = signer(exe, osslsigncode)
    else:
        signed = "yes"
    return [("setup", os.path.abspath(exe)),
            ("size", f"{len(data):,} bytes ({len(data) / 2**20:.1f} MiB)"),
            ("version", version),
            ("payload", f"{count:,} files, {total:,} bytes (file.lst included)"),
            ("signed", signed),
            ("SHA-256", hashlib.sha256(data).hexdigest())]


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    for key, value in summary(*sys.argv[1:]):
        print(f"{key + ':':9} {value}")
