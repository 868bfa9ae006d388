#!/usr/bin/env python3
"""Pads a built PE file to an exact size by appending zero bytes after its last section (the
overlay), which Windows' loader ignores: the stand-ins take the listed sizes of the files they
stand in for, so the payload's sizes stay as shipped.

Usage: pad.py BUILT_FILE OUT_FILE SIZE"""
import struct
import sys


def pe_end(data: bytes) -> int:
    """The end of the PE's own content: headers and the raw data of every section."""
    if data[:2] != b"MZ":
        raise ValueError("not an MZ executable")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    sections, opt_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + opt_size
    end = table + 40 * sections
    for i in range(sections):
        raw_size, raw_pointer = struct.unpack_from("<II", data, table + 40 * i + 16)
        end = max(end, raw_pointer + raw_size)
    return end


def main(built: str, out: str, size: int) -> None:
    with open(built, "rb") as f:
        data = f.read()
    end = pe_end(data)
    if end != len(data):
        raise ValueError(f"{len(data) - end} bytes after the last section already; nothing may follow it")
    if len(data) > size:
        raise ValueError(f"{len(data)} bytes, more than the {size} it must fit in")
    with open(out, "wb") as f:
        f.write(data + bytes(size - len(data)))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    try:
        main(sys.argv[1], sys.argv[2], int(sys.argv[3]))
    except ValueError as e:
        sys.exit(f"pad.py: {sys.argv[1]}: {e}")
