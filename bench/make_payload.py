#!/usr/bin/env python3
"""Generates a benchmark payload folder: file.lst and the files it lists, deterministic content.

Usage: make_payload.py OUT_DIR COUNT SIZE
  A manifest of COUNT file lines, the way the extraction counts them: file.lst lists itself (it
  is written too, then deleted), so COUNT - 1 files of SIZE bytes each (SIZE may end in K, M or
  G), half of them in a sub-folder. 65533 is the most the build takes: with the program's two
  licence texts they fill the 65,535 names that one resource type holds."""
import os
import sys


def parse_size(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    return int(text[:-1]) * units[text[-1]] if text[-1] in units else int(text)


def main(out_dir, count, size):
    os.makedirs(os.path.join(out_dir, "dane"), exist_ok=True)
    block = bytes(range(256)) * 4096  # 1 MiB pattern
    lines = []
    for i in range(count - 1):
        line = f"dane\\f{i:05d}.bin" if i % 2 else f"f{i:05d}.bin"
        lines.append(line)
        path = os.path.join(out_dir, *line.split("\\"))
        if os.path.exists(path) and os.path.getsize(path) == size:
            continue
        with open(path, "wb") as f:
            left = size
            while left:
                chunk = block[:min(left, len(block))]
                f.write(chunk)
                left -= len(chunk)
    manifest = "".join(line + "\r\n" for line in lines) + "file.lst\r\n" + "9.99.999\r\n"
    with open(os.path.join(out_dir, "file.lst"), "w", newline="") as f:
        f.write(manifest)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), parse_size(sys.argv[3]))
