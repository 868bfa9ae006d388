#!/usr/bin/env python3
"""Checks the linked setup program against what a 32-bit Windows process can start and find,
after the build has linked it; a program that fails is removed, so no setup that would fail at
the customer's is left looking finished.

- Its image (SizeOfImage) is no larger than the largest one seen to start under WoW64
  (bench/README.md): the payload's bytes are checked at configure, but the image also holds the
  code, the artwork and a resource directory that grows with the number of files.
- Its RCDATA resource type holds exactly the named resources that the build meant to embed
  (RCDATA_NAMES, written by payload_rc.py: the payload and the program's own). The directory
  counts its names in 16 bits: past 65,535 the count wraps, the linker says nothing, and the
  setup program finds no manifest.

Usage: check_image.py EXE [RCDATA_NAMES]"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sort_resources  # noqa: E402

RT_RCDATA = 10
# The image of the largest payload that installed (1,942.5 MiB with file.lst, 0x796cc000); 20 MiB
# more no longer loaded the common controls, and no window showed.
MAX_IMAGE_BYTES = 0x796CC000


class ImageError(Exception):
    pass


def size_of_image(image: sort_resources.Image) -> int:
    pe = struct.unpack_from("<I", image.data, 0x3C)[0]
    return struct.unpack_from("<I", image.data, pe + 24 + 56)[0]


def rcdata_names(image: sort_resources.Image) -> list:
    """The named entries of the RCDATA type, as many as the directory's count says."""
    data = image.data
    base = image.offset(image.resource_rva)

    def entries(table):
        named, ids = struct.unpack_from("<HH", data, base + table + 12)
        return [struct.unpack_from("<II", data, base + table + 16 + 8 * i) for i in range(named + ids)], named

    types, _ = entries(0)
    for rtype, target in types:
        if rtype == RT_RCDATA:
            names, named = entries(target & 0x7FFFFFFF)
            result = []
            for name, _ in names[:named]:
                at = base + (name & 0x7FFFFFFF)
                length = struct.unpack_from("<H", data, at)[0]
                result.append(data[at + 2:at + 2 + 2 * length].decode("utf-16-le"))
            return result
    return []


def check(exe: str, names_file: str = None) -> None:
    with open(exe, "rb") as f:
        image = sort_resources.Image(bytearray(f.read()))
    size = size_of_image(image)
    if size > MAX_IMAGE_BYTES:
        raise ImageError(f"its image is {size} bytes ({size / 2**20:.1f} MiB); a 32-bit setup program was seen to"
                         f" start with at most {MAX_IMAGE_BYTES} ({MAX_IMAGE_BYTES / 2**20:.1f} MiB): make the"
                         " payload smaller")
    if names_file:
        with open(names_file, encoding="cp1250") as f:
            wanted = sorted(f.read().splitlines())
        found = sorted(rcdata_names(image))
        if found != wanted:
            missing = sorted(set(wanted) - set(found))
            raise ImageError(f"its RCDATA directory holds {len(found)} names where the build embedded {len(wanted)}"
                             f" (a resource type holds at most 65535){'; missing: ' + ', '.join(missing[:5]) if missing else ''}")


def main(argv: list) -> None:
    if len(argv) not in (1, 2):
        sys.exit(__doc__)
    exe = argv[0]
    try:
        check(*argv)
    except ImageError as e:
        os.remove(exe)
        sys.exit(f"check_image: {exe} removed: {e}")


if __name__ == "__main__":
    main(sys.argv[1:])
