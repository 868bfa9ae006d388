#!/usr/bin/env python3
"""Puts the named entries of a PE file's resource directory in the order the Windows loader
expects, in place.

The loader finds a resource by name with a binary search that compares names in upper case
(Windows and Wine alike). The resource compiler sorts them comparing in lower case, which
differs wherever a name has "_" (or another character between "Z" and "a") where another has a
letter: "TEKON42_CNT" sorts before "TEKON42E_CNT" in lower case, after it in upper case. The
search then misses some resources, depending on how many there are. Each directory entry is an
8-byte record that points elsewhere, so sorting the records changes nothing else.

Usage: sort_resources.py FILE..."""
import struct
import sys

RESOURCE_DIRECTORY = 2


def upper_key(name: str):
    return [ord(c.upper()) if len(c.upper()) == 1 else ord(c) for c in name]


class Image:
    def __init__(self, data: bytearray):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        self.machine, sections = struct.unpack_from("<HH", data, pe + 4)
        opt_size = struct.unpack_from("<H", data, pe + 20)[0]
        opt = pe + 24
        plus = struct.unpack_from("<H", data, opt)[0] == 0x20B
        self.subsystem = struct.unpack_from("<H", data, opt + 68)[0]
        dirs = opt + (112 if plus else 96)
        self.directories = [struct.unpack_from("<II", data, dirs + 8 * i) for i in range(16)]
        self.resource_rva = self.directories[RESOURCE_DIRECTORY][0]
        self.sections = []
        for i in range(sections):
            s = opt + opt_size + 40 * i
            vsize, vaddr, rsize, raddr = struct.unpack_from("<IIII", data, s + 8)
            self.sections.append((vaddr, max(vsize, rsize), raddr))

    def offset(self, rva):
        for vaddr, size, raddr in self.sections:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + raddr
        raise ValueError(f"rva {rva:#x} outside every section")

    def resources(self) -> dict:
        """{type: {name: {language: (file offset, size)}}} of the resource directory; names are str
        for named entries, int for numbered ones."""
        if not self.resource_rva:
            return {}
        data, base = self.data, self.offset(self.resource_rva)

        def entries(table):
            named, ids = struct.unpack_from("<HH", data, base + table + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", data, base + table + 16 + 8 * i)
                if name & 0x80000000:
                    at = base + (name & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", data, at)[0]
                    name = bytes(data[at + 2:at + 2 + 2 * length]).decode("utf-16-le")
                yield name, target & 0x7FFFFFFF

        result = {}
        for rtype, names in entries(0):
            for name, languages in entries(names):
                for language, leaf in entries(languages):
                    rva, size = struct.unpack_from("<II", data, base + leaf)
                    result.setdefault(rtype, {}).setdefault(name, {})[language] = (self.offset(rva), size)
        return result

    def sort(self) -> int:
        """Sorts every directory table below the root; returns how many tables changed."""
        if not self.resource_rva:
            return 0
        return self._sort_table(self.offset(self.resource_rva), 0)

    def _sort_table(self, base: int, table: int) -> int:
        data = self.data
        named, ids = struct.unpack_from("<HH", data, base + table + 12)
        first = base + table + 16
        records = [bytes(data[first + 8 * i:first + 8 * i + 8]) for i in range(named + ids)]

        def name_of(record):
            at = base + (struct.unpack_from("<I", record, 0)[0] & 0x7FFFFFFF)
            length = struct.unpack_from("<H", data, at)[0]
            return data[at + 2:at + 2 + 2 * length].decode("utf-16-le")

        ordered = sorted(records[:named], key=lambda r: upper_key(name_of(r))) + records[named:]
        changed = int(ordered != records)
        for i, record in enumerate(ordered):
            data[first + 8 * i:first + 8 * i + 8] = record
        for record in ordered:
            target = struct.unpack_from("<I", record, 4)[0]
            if target & 0x80000000:
                changed += self._sort_table(base, target & 0x7FFFFFFF)
        return changed


def main(paths):
    for path in paths:
        with open(path, "rb") as f:
            data = bytearray(f.read())
        if Image(data).sort():
            with open(path, "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main(sys.argv[1:])
