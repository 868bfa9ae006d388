#!/usr/bin/env python3
"""Damaged copies of the built setup program, as a bad download or a flipped bit on a USB stick
would leave it, for the UI tests that run them.

Usage: make_damaged.py SETUP_EXE OUT_DIR
Writes into OUT_DIR:
  payload-byte.exe      one byte changed in the middle of the resource of the manifest's last
                        file line: a check that ran file by file would write every other file first
  checksums-changed.exe one byte of the checksum table changed (in its first file's entry)
  checksums-missing.exe the checksum table renumbered, so no resource of its number exists
  truncated.exe         the first half of the file, as a download cut short leaves it
  resource-outside.exe  the place of the manifest's last file's resource moved so that its second
                        half lies past the end of the image; its size still fits the table
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "static"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "cmake"))
import check_exe  # noqa: E402
import payload_rc  # noqa: E402

RT_RCDATA = 10
LANGUAGE = 1045


def damaged_payload(pe):
    extents = pe.resource_extents()[RT_RCDATA]
    manifest_at, manifest_size = extents["FILE_LST"][LANGUAGE]
    lines = payload_rc.split_lines(bytes(pe.data[manifest_at:manifest_at + manifest_size]))
    at, size = extents[payload_rc.resource_name(lines[-2])][LANGUAGE]
    if size == 0:
        raise SystemExit(f"make_damaged: the last file line's resource ({lines[-2]!r}) is empty")
    data = bytearray(pe.data)
    data[at + size // 2] ^= 0x20
    return data


def damaged_checksums(pe):
    at, _ = pe.resource_extents()[RT_RCDATA][payload_rc.CHECKSUMS][LANGUAGE]
    data = bytearray(pe.data)
    data[at + 8 + 8 + 4] ^= 0x01  # entry 1's CRC-32
    return data


def missing_checksums(pe):
    numbers = [n for n in pe.resource_extents()[RT_RCDATA] if isinstance(n, int)]
    if numbers != [payload_rc.CHECKSUMS]:
        raise SystemExit(f"make_damaged: expected the checksum table as the only numbered RCDATA, found {numbers}")
    data = bytearray(pe.data)
    struct.pack_into("<I", data, pe.id_entry_offset(RT_RCDATA, payload_rc.CHECKSUMS), payload_rc.CHECKSUMS + 1)
    return data


def resource_outside(pe):
    extents = pe.resource_extents()[RT_RCDATA]
    manifest_at, manifest_size = extents["FILE_LST"][LANGUAGE]
    lines = payload_rc.split_lines(bytes(pe.data[manifest_at:manifest_at + manifest_size]))
    name = payload_rc.resource_name(lines[-2])
    entry = pe.data_entries()[RT_RCDATA][name][LANGUAGE]
    _, size = struct.unpack_from("<II", pe.data, entry)
    pe_header = struct.unpack_from("<I", pe.data, 0x3C)[0]
    image_size = struct.unpack_from("<I", pe.data, pe_header + 24 + 56)[0]
    if size < 2:
        raise SystemExit(f"make_damaged: the last file line's resource ({lines[-2]!r}) is too small")
    data = bytearray(pe.data)
    struct.pack_into("<I", data, entry, image_size - size // 2)
    return data


def main(setup_exe, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    pe = check_exe.PeFile(setup_exe)
    copies = {
        "payload-byte.exe": damaged_payload(pe),
        "checksums-changed.exe": damaged_checksums(pe),
        "checksums-missing.exe": missing_checksums(pe),
        "truncated.exe": pe.data[:len(pe.data) // 2],
        "resource-outside.exe": resource_outside(pe),
    }
    for name, data in copies.items():
        if data == pe.data:
            raise SystemExit(f"make_damaged: {name} came out intact")
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
