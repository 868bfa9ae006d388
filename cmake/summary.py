#!/usr/bin/env python3
"""What a release build made, read from the setup program itself: its path, machine type and
size, the payload's version, files and bytes as its resources hold them, the longest target
folder its payload installs under, whether it is signed and by whom, and its SHA-256.

The payload is read from the program's own resources, and each file is compared with the
folder's (size and SHA-256): a setup that does not hold exactly what the folder holds now (a file
the build missed, a file changed while it ran) is refused, and so is one that is no 32-bit (i386)
program, the only kind that ships. A refusal names each difference and exits with 1.

Usage: summary.py EXE PAYLOAD_FILES [OSSLSIGNCODE]
PAYLOAD_FILES is the payload as embedded (the payload target's T42_PAYLOAD_FILES: file.lst and
links to every listed file in the payload folder, or to the stand-in built in its place).
OSSLSIGNCODE reads the signer of a signed program; without it a signed program is only said to be
signed."""
import hashlib
import mmap
import os
import re
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import payload_rc  # noqa: E402
import sort_resources  # noqa: E402

SECURITY_DIRECTORY = 4  # the certificate table, where an Authenticode signature lives
RT_RCDATA, RT_VERSION = 10, 16
LANGUAGE = 1045
MACHINES = {0x14C: "i386", 0x8664: "x86-64", 0xAA64: "ARM64", 0x1C4: "ARM"}
I386 = 0x14C


class SummaryError(Exception):
    pass


def certificate_table_size(image: sort_resources.Image) -> int:
    return image.directories[SECURITY_DIRECTORY][1]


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


def version_string(info: bytes, key: str) -> str:
    """The value of a String entry (FileVersion, ProductVersion) of a VS_VERSIONINFO resource."""
    wanted = (key + "\0").encode("utf-16-le")
    at = info.find(wanted)
    if at < 0:
        return None
    at += len(wanted)
    at += -at % 4  # the value starts on a 32-bit boundary of the resource
    end = at
    while end + 1 < len(info) and info[end:end + 2] != b"\0\0":
        end += 2
    return info[at:end].decode("utf-16-le")


def payload_folder(files: str) -> str:
    """The payload folder whose files the build embedded: the one file.lst links into."""
    return os.path.dirname(os.readlink(os.path.join(files, payload_rc.MANIFEST)))


def stand_ins(files: str, lines: list) -> list:
    """The lines the build embedded from elsewhere than the payload folder (the stand-ins of the
    committed sample payload, built in place of its fillers)."""
    folder = payload_folder(files)
    return [line for line in lines
            if os.readlink(os.path.join(files, *line.split("\\"))) != os.path.join(folder, *line.split("\\"))]


def differences(embedded: dict, files: str) -> list:
    """Each embedded file (line: its bytes) that is not what the folder holds now."""
    found = []
    for line, content in embedded.items():
        path = os.path.join(files, *line.split("\\"))
        if not os.path.isfile(path):
            found.append(f"{line}: in the setup, not in the folder")
            continue
        size, _, sha = payload_rc.file_digests(path)
        held = hashlib.sha256(content).hexdigest()
        if (size, sha) != (len(content), held):
            found.append(f"{line}: the setup holds {len(content):,} bytes (SHA-256 {held[:16]}...), the folder"
                         f" {size:,} bytes (SHA-256 {sha[:16]}...)")
    return found


def summary(exe: str, files: str, osslsigncode: str = None) -> list:
    with open(exe, "rb") as f:
        data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
    image = sort_resources.Image(data)
    optional_header_magic = struct.unpack_from("<H", data, struct.unpack_from("<I", data, 0x3C)[0] + 24)[0]
    if image.machine != I386 or optional_header_magic != 0x10B:
        kind = MACHINES.get(image.machine, f"machine 0x{image.machine:04X}")
        raise SummaryError(f"{exe} is a program for {kind}, not the 32-bit (i386, PE32) program that ships:"
                           " its tree was built with another toolchain")
    resources = image.resources()
    rcdata = resources.get(RT_RCDATA, {})

    def content(name):
        at, size = rcdata[name][LANGUAGE]
        return data[at:at + size]

    if "FILE_LST" not in rcdata:
        raise SummaryError(f"{exe} holds no manifest (RCDATA FILE_LST)")
    manifest = content("FILE_LST")
    lines = payload_rc.split_lines(manifest)
    version, file_lines = lines[-1], lines[:-1]
    embedded = {payload_rc.MANIFEST: manifest}
    missing = []
    for line in file_lines:
        name = payload_rc.resource_name(line)
        if name == "FILE_LST":
            continue
        if name not in rcdata or LANGUAGE not in rcdata[name]:
            missing.append(f"{line}: listed in its manifest, no resource {name} in the setup")
        else:
            embedded[line] = content(name)
    versions = resources.get(RT_VERSION, {})
    info = b"".join(data[at:at + size] for names in versions.values() for at, size in names.values())
    problems = missing + differences(embedded, files)
    for key in ("FileVersion", "ProductVersion"):
        value = version_string(info, key)
        if value != version:
            problems.append(f"its version information says {key} {value!r}, its manifest {version!r}")
    if problems:
        raise SummaryError(f"{exe} does not hold what {payload_folder(files)} holds:\n  " + "\n  ".join(problems))

    room, longest = payload_rc.longest_target(file_lines)
    total = sum(len(c) for c in embedded.values())
    rows = [("setup", os.path.abspath(exe)),
            ("machine", "i386 (PE32, the 32-bit Windows program)"),
            ("size", f"{len(data):,} bytes ({len(data) / 2**20:.1f} MiB)"),
            ("version", version),
            ("payload", f"{len(embedded):,} files, {total:,} bytes (file.lst included)"),
            ("target", f"at most {room} characters (line '{longest}'; the default"
                       f" {payload_rc.DEFAULT_TARGET} has {len(payload_rc.DEFAULT_TARGET)})")]
    replaced = stand_ins(files, [line for line in embedded if line != payload_rc.MANIFEST])
    if replaced:
        rows.append(("sample", f"{', '.join(replaced)} are the stand-ins built from standin/, not the application:"
                               " the sample payload/, no release"))
    if not certificate_table_size(image):
        signed = "no"
    elif osslsigncode:
        signed = signer(exe, osslsigncode)
    else:
        signed = "yes"
    rows += [("signed", signed), ("SHA-256", hashlib.sha256(data).hexdigest())]
    return rows


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    try:
        rows = summary(*sys.argv[1:])
    except SummaryError as e:
        sys.exit(f"summary: {e}")
    for key, value in rows:
        print(f"{key + ':':9} {value}")
