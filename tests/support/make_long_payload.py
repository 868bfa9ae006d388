#!/usr/bin/env python3
"""A payload that takes seconds to install under Wine: the shipped payload's files, after
thousands of small generated ones, for the tests of a long installation.

Usage: make_long_payload.py OUT_DIR SHIPPED_PAYLOAD_DIR COUNT SIZE FOLDERS [PROGRAM_RC...]
  COUNT generated files of SIZE bytes, spread over FOLDERS sub-folders of "fill" (creating a
  file under Wine costs more the fuller its folder), then every line of the shipped manifest, so
  both language variants install as they do from the shipped payload. The version is the
  shipped one. Files already there with the right size are kept: a second configure is quick.
  COUNT "max": as many as the build accepts beside the shipped files, the manifest and the named
  RCDATA resources of the setup program's own resource scripts PROGRAM_RC.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
import payload_rc  # noqa: E402


def main(out_dir, shipped_dir, count, size, folders, program_rc=()):
    with open(os.path.join(shipped_dir, "file.lst"), "rb") as f:
        shipped = f.read().decode("cp1250").split("\r\n")
    if shipped and shipped[-1] == "":
        shipped.pop()
    shipped_files, version = shipped[:-1], shipped[-1]
    if count == "max":
        taken = 1 + len([line for line in shipped_files if line != "file.lst"])
        count = payload_rc.MAX_NAMES - len(payload_rc.program_rcdata_names(program_rc)) - taken

    lines = []
    for i in range(count):
        line = f"fill\\{i % folders:02d}\\f{i:05d}.bin"
        lines.append(line)
        path = os.path.join(out_dir, *line.split("\\"))
        if os.path.exists(path) and os.path.getsize(path) == size:
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write((i.to_bytes(4, "little") * (size // 4 + 1))[:size])

    for line in shipped_files:
        if line == "file.lst":
            continue
        link = os.path.join(out_dir, *line.split("\\"))
        os.makedirs(os.path.dirname(link), exist_ok=True)
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(os.path.abspath(os.path.join(shipped_dir, *line.split("\\"))), link)

    manifest = "".join(line + "\r\n" for line in lines + shipped_files) + version + "\r\n"
    data = manifest.encode("cp1250")
    path = os.path.join(out_dir, "file.lst")
    if not os.path.exists(path) or open(path, "rb").read() != data:
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3] if sys.argv[3] == "max" else int(sys.argv[3]), int(sys.argv[4]),
         int(sys.argv[5]), sys.argv[6:])
