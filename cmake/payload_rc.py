#!/usr/bin/env python3
"""Turns a payload folder into the resource script that embeds it in the setup program.

The folder holds file.lst (one relative path per line, then the payload's version) and the
files it lists. Every file becomes one RT_RCDATA resource, language 1045, named by the
resource-name rule (space, '-', '.' and '\\' become '_'), stored in upper case; file.lst itself
is always embedded as FILE_LST, which the setup program reads at start-up.

The program would only find a bad manifest at the customer's, in the middle of an
installation, so every such fault stops the build here with the offending line named.

Usage: payload_rc.py [--replace LINE=FILE]... [--program-rc RC_FILE]... [--no-program-files] PAYLOAD_DIR OUT_DIR
       payload_rc.py --checksums OUT_DIR
--replace embeds FILE for the manifest line LINE instead of the payload folder's file; FILE may
be a build product that does not exist yet (the stand-ins of payload/ are built after configure).
--program-rc names a resource script of the setup program itself: its named RCDATA resources
(the licence texts) share the payload's resource type, so they count towards its 65,535 names
and no manifest line may take one of their names.
--no-program-files: the payload is no setup's (a benchmark's), so the files that the setup program
itself needs from it (PROGRAM_FILES) are not required.
--checksums, run when the embedded files are there, writes OUT_DIR/checksums.bin, the checksum
table that the resource script embeds as RCDATA number 1 (see write_checksums).

Writes OUT_DIR/payload.rc, OUT_DIR/payload_version.h, OUT_DIR/payload_deps.txt (the payload
folder's files, for the build's dependencies: the numbers of their links in OUT_DIR/stage, so that
CMake reads no file name, which its lists could split at a ';' or a '[' or, read as strings, at a
byte above 127), OUT_DIR/rcdata_names.txt (every named RCDATA
resource the linked program must hold, the program's own included: check_image.py compares the
linked program with it), OUT_DIR/stage/ (links to the embedded files under
plain names, so the resource script holds no unusual characters) and OUT_DIR/files/ (the payload
as embedded: file.lst and links to every listed file under its listed path).
"""
import os
import re
import shutil
import struct
import sys
import zlib

MANIFEST = "file.lst"
CODE_PAGE = "cp1250"  # manifest lines are single-byte Windows-1250 text
# Byte-order marks: a manifest saved as Unicode text by an editor.
BYTE_ORDER_MARKS = [(b"\xef\xbb\xbf", "UTF-8"), (b"\xff\xfe", "UTF-16"), (b"\xfe\xff", "UTF-16")]
MAX_FILES = 65535  # the installer counts files in 16 bits
MAX_LINE = 65535  # ... and the characters of a line too
FORBIDDEN = set('<>"|?*/') | {chr(c) for c in range(32)}
# The resource the setup program checks its payload against. It has a number, not a name: no
# manifest line's resource name can be a number, and the payload keeps every one of the 65,535
# names that one resource type can hold (the count in the resource directory is 16 bits: a
# program with more names links, but its count wraps and the setup program finds nothing).
CHECKSUMS = 1
MAX_NAMES = 65535
CHECKSUMS_MAGIC = b"PCRC"
# The program and its payload are one image, which a 32-bit process must find room for below the
# system's own DLLs in its 2 GiB: under WoW64 a setup with 1,942.5 MiB of payload installed, one
# with 1,962.5 MiB never showed a window (no room left to load the common controls), and one with
# 2,002.5 MiB was refused at start (bench/README.md).
MAX_PAYLOAD_BYTES = 1940 * 1024 * 1024


# The files that the setup program itself needs from a payload, each with what needs it. The
# English installation renames the first seven (tools/LanguageVariant.cpp) and reports the whole
# installation failed when one is missing; the shortcuts start the last (forms/Unit3Shortcuts.cpp).
# Each is a file of the target folder itself; names compare without regard to case, as there.
PROGRAM_FILES = [
    ("tekon42.e", "the English installation renames it to tekon42.dll, the application's English module"),
    ("kp2v4.wze", "the English installation renames it to kp2v4.wzr"),
    ("kp3v4.wze", "the English installation renames it to kp3v4.wzr"),
    ("kp3v5.wze", "the English installation renames it to kp3v5.wzr"),
    ("kp3v6.wze", "the English installation renames it to kp3v6.wzr"),
    ("kp1v1.wze", "the English installation renames it to kp1v1.wzr"),
    ("KR8.wze", "the English installation renames it to KR8.wzr"),
    ("Tekon42.exe", "the desktop and Start-menu shortcuts start it"),
]


class PayloadError(Exception):
    pass


def shown(line: str) -> str:
    """A manifest line as the messages show it: in quotes, with its backslashes as written, and any
    character outside printable ASCII as its Windows-1250 byte in angle brackets (<C5>), which no
    file name holds."""
    def one(c):
        if " " <= c <= "~":
            return c
        return "".join(f"<{b:02X}>" for b in c.encode(CODE_PAGE, errors="surrogateescape"))
    return "'" + "".join(one(c) for c in line) + "'"


def resource_name(line: str) -> str:
    """The resource name the setup program asks for, as the resource table stores it."""
    return "".join("_" if c in " -.\\" else c for c in line).upper()


def split_lines(data: bytes) -> list:
    """Splits like the setup program's loader: CR LF, CR or LF; no empty line after the last ending."""
    text = data.decode(CODE_PAGE, errors="strict")
    lines = re.split(r"\r\n|\r|\n", text)
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def check_file_line(number: int, line: str) -> None:
    where = f"file.lst line {number} ({shown(line)})"
    if line == "":
        raise PayloadError(f"{where}: blank line; every line but the last must name a file")
    if line.endswith(" "):
        raise PayloadError(f"{where}: ends in a space; no resource could ever be found for it")
    if ":" in line:
        raise PayloadError(f"{where}: has a drive or a ':'; lines are paths relative to the target folder")
    if line.startswith("\\"):
        raise PayloadError(f"{where}: begins with '\\'; lines are paths relative to the target folder")
    if ".." in line.split("\\"):
        raise PayloadError(f"{where}: has a '..' component; files must stay inside the target folder")
    bad = sorted(set(line) & FORBIDDEN)
    if bad:
        raise PayloadError(f"{where}: has characters Windows file names cannot hold:"
                           f" {', '.join(shown(c) for c in bad)} (folders are separated by '\\')")
    if line.endswith("\\") or "\\\\" in line or any(p in ("", ".") for p in line.split("\\")):
        raise PayloadError(f"{where}: has an empty or '.' path component")
    if len(line) > MAX_LINE:
        raise PayloadError(f"{where}: longer than {MAX_LINE} characters")


def program_rcdata_names(rc_files: list) -> list:
    """The names of the RCDATA resources that the setup program's own resource scripts define, as
    the resource table stores them (upper case); numbered ones are no names."""
    names = []
    for path in rc_files:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                found = re.match(r'\s*("[^"]*"|[A-Za-z_]\w*)\s+RCDATA\b', line)
                if found:
                    names.append(found.group(1).strip('"').upper())
    return names


def read_payload(payload_dir: str, replacements: dict = None, own_names: list = (),
                 program_files: bool = True) -> tuple:
    """Checks the manifest and returns (manifest path, version, [(resource name, file path, line)]).
    replacements maps manifest lines (any letter case) to the files embedded in their place;
    own_names are the program's own named RCDATA resources, which the payload must leave alone;
    program_files requires the files the setup program itself needs (PROGRAM_FILES)."""
    replaced = {resource_name(line): path for line, path in (replacements or {}).items()}
    manifest_path = os.path.join(payload_dir, MANIFEST)
    if not os.path.isfile(manifest_path):
        raise PayloadError(f"{manifest_path}: no manifest in the payload folder")
    with open(manifest_path, "rb") as f:
        data = f.read()
    for mark, encoding in BYTE_ORDER_MARKS:
        if data.startswith(mark):
            raise PayloadError(f"file.lst line 1: begins with a {encoding} byte-order mark"
                               f" ({' '.join(f'{b:02X}' for b in mark)}), which the setup program would take for"
                               " part of the first name; save the manifest as plain text without one")
    if b"\0" in data:
        raise PayloadError("file.lst: holds a zero byte; the setup program would ignore everything after it")
    raw_lines = re.split(rb"\r\n|\r|\n", data)
    if raw_lines and raw_lines[-1] == b"":
        raw_lines.pop()
    if not raw_lines:
        raise PayloadError("file.lst: no version line; the manifest is empty")
    if raw_lines[-1].strip() == b"" and raw_lines[:-1]:
        last = max((i for i, raw in enumerate(raw_lines) if raw.strip()), default=None)
        if last is not None:
            text = raw_lines[last].decode(CODE_PAGE, errors="replace")
            raise PayloadError(f"file.lst line {last + 2}: blank line after the last line with text, line {last + 1}"
                               f" ({shown(text)}); the payload's version must be the manifest's last line")
    for number, raw in enumerate(raw_lines, start=1):
        high = [b for b in raw if b > 127]
        if high:
            try:
                as_utf8 = f"; read as UTF-8 it is '{raw.decode('utf-8')}'"
            except UnicodeDecodeError:
                as_utf8 = ""
            line = raw.decode(CODE_PAGE, errors="surrogateescape")
            where = f"file.lst line {number} ({shown(line)}): has a byte above 127 (0x{high[0]:02X}){as_utf8}."
            if number == len(raw_lines):
                raise PayloadError(f"{where} The setup program shows the version in the system code page, where"
                                   " such a byte is another letter on a Windows of another language: write it in ASCII")
            raise PayloadError(f"{where} The installed application opens its files in the system code page, so on"
                               " a Windows of another language this name is another name or none: shipped names"
                               " are ASCII")
    lines = split_lines(data)

    version, file_lines = lines[-1], lines[:-1]
    if len(file_lines) > MAX_FILES:
        raise PayloadError(f"file.lst line {MAX_FILES + 1}: more than {MAX_FILES} file lines")
    if version.strip() == "" or os.path.isfile(os.path.join(payload_dir, *version.split("\\"))):
        raise PayloadError(f"file.lst line {len(lines)} ({shown(version)}): no version line; the last line"
                           " must be the payload's version, not a file")

    entries = {resource_name(MANIFEST): (0, MANIFEST, manifest_path)}
    # The linker would join a payload file and a licence text of one name into one resource in two
    # languages, and the setup program would install the licence or show the file.
    entries.update({name: (-1, name, None) for name in own_names})
    ordered = [(resource_name(MANIFEST), manifest_path, MANIFEST)]
    for number, line in enumerate(file_lines, start=1):
        check_file_line(number, line)
        name = resource_name(line)
        if name.startswith("#"):
            raise PayloadError(f"file.lst line {number} ({shown(line)}): begins with '#', which makes Windows look its"
                               " resource up by a number, not by its name")
        path = os.path.join(payload_dir, *line.split("\\"))
        if name in entries:
            first_number, first_line, _ = entries[name]
            if first_number == 0 and line.lower() == MANIFEST:
                if line != MANIFEST:
                    raise PayloadError(f"file.lst line {number} ({shown(line)}): lists the manifest in another case;"
                                       f" write it {MANIFEST!r}, as the build embeds and the installation deletes it")
                continue  # the manifest lists itself: it is already embedded
            if first_number < 0:
                raise PayloadError(f"file.lst line {number} ({shown(line)}): its resource name {name} is the setup"
                                   " program's own resource; rename the file")
            where = f"line {first_number} ({shown(first_line)})" if first_number else "the manifest itself"
            raise PayloadError(f"file.lst line {number} ({shown(line)}): its resource name {name} is"
                               f" already taken by {where}")
        if name in replaced:
            path = replaced.pop(name)
        elif not os.path.isfile(path):
            raise PayloadError(f"file.lst line {number} ({shown(line)}): no such file in {payload_dir}")
        entries[name] = (number, line, path)
        ordered.append((name, path, line))
    if replaced:
        raise PayloadError(f"file.lst lists no file for the replacement of {sorted(replaced)}")
    if program_files:
        listed = {line.lower() for _, _, line in ordered}
        missing = [f"{name} ({why})" for name, why in PROGRAM_FILES if name.lower() not in listed]
        if missing:
            raise PayloadError("file.lst lists no " + "; no ".join(missing) + ". Without the renamed files every"
                               " English installation ends in \"Setup failed.\", without the program its shortcuts"
                               " start nothing: list each in the target folder itself, on a line of its own name")
    named = len(ordered) + len(own_names)
    if named > MAX_NAMES:
        own = f" and the program's own {len(own_names)} ({', '.join(sorted(own_names))})" if own_names else ""
        raise PayloadError(f"file.lst line {len(file_lines)}: {len(file_lines)} file lines, the manifest{own} make"
                           f" {named} named resources, more than the {MAX_NAMES} a resource table holds;"
                           f" at most {MAX_NAMES - len(own_names) - 1} files besides file.lst fit")
    return manifest_path, version, ordered


def check_payload_size(ordered: list) -> None:
    """Refuses a payload (file.lst included) too large for the 32-bit setup program to start with."""
    # A file built after configure (a stand-in) is not there yet: it counts as nothing.
    total = sum(os.path.getsize(path) for _, path, _ in ordered if os.path.isfile(path))
    if total > MAX_PAYLOAD_BYTES:
        raise PayloadError(f"the payload is {total} bytes ({total / 2**20:.1f} MiB); a 32-bit setup program starts"
                           f" with at most {MAX_PAYLOAD_BYTES} bytes ({MAX_PAYLOAD_BYTES // 2**20} MiB) of payload")


def rc_string(text: str) -> str:
    return '"' + text.replace("\\", "\\\\").replace('"', '""') + '"'


def version_numbers(version: str) -> str:
    parts = [int(p) for p in re.findall(r"\d+", version)][:4]
    parts = [min(p, 65535) for p in parts] + [0] * (4 - len(parts))
    return ",".join(str(p) for p in parts)


def write_if_changed(path: str, text: str, encoding: str = "utf-8") -> None:
    data = text.encode(encoding)
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)


def link_tree(root: str, ordered: list) -> None:
    """The payload as embedded, under its listed paths, for the checks of the built program."""
    shutil.rmtree(root, ignore_errors=True)
    for _, path, line in ordered:
        link = os.path.join(root, *line.split("\\"))
        os.makedirs(os.path.dirname(link), exist_ok=True)
        os.symlink(os.path.abspath(path), link)


def file_crc(path: str) -> tuple:
    """(size, CRC-32) of a file, read in pieces: payload files may be as large as the address space."""
    crc, size = 0, 0
    with open(path, "rb") as f:
        while piece := f.read(1 << 24):
            crc, size = zlib.crc32(piece, crc), size + len(piece)
    return size, crc


def checksum_table(entries: list) -> bytes:
    """The table for [(size, crc)]: "PCRC", the count, a (size, CRC-32) pair per entry, and the
    CRC-32 of everything before it, all little-endian 32-bit numbers. Entry 0 is the manifest,
    entry i the resource of the manifest's line i, so the setup program needs no names: once the
    manifest matches entry 0, its lines are the ones counted here."""
    body = CHECKSUMS_MAGIC + struct.pack("<I", len(entries))
    body += b"".join(struct.pack("<II", size, crc) for size, crc in entries)
    return body + struct.pack("<I", zlib.crc32(body))


def parse_checksum_table(data: bytes) -> list:
    """[(size, crc)] of a table, or a ValueError when it does not hold together."""
    if len(data) < 12 or data[:4] != CHECKSUMS_MAGIC or (len(data) - 12) % 8:
        raise ValueError("not a checksum table")
    if struct.unpack_from("<I", data, len(data) - 4)[0] != zlib.crc32(data[:-4]):
        raise ValueError("the table's own CRC-32 does not match")
    count = struct.unpack_from("<I", data, 4)[0]
    if count * 8 + 12 != len(data):
        raise ValueError("the count does not match the table's size")
    return [struct.unpack_from("<II", data, 8 + 8 * i) for i in range(count)]


def write_checksums(out_dir: str) -> None:
    """The checksum table of the payload as embedded (OUT_DIR/files), in manifest order."""
    files = os.path.join(out_dir, "files")
    manifest = os.path.join(files, MANIFEST)
    with open(manifest, "rb") as f:
        lines = split_lines(f.read())
    entries = [file_crc(manifest)]
    for line in lines[:-1]:
        entries.append(file_crc(os.path.join(files, *line.split("\\"))))
    table = checksum_table(entries)
    target = os.path.join(out_dir, "checksums.bin")
    with open(target + ".new", "wb") as f:
        f.write(table)
    os.replace(target + ".new", target)


def main(payload_dir: str, out_dir: str, replacements: dict, program_rc: list, program_files: bool = True) -> None:
    payload_dir = os.path.abspath(payload_dir)
    own_names = program_rcdata_names(program_rc)
    _, version, ordered = read_payload(payload_dir, replacements, own_names, program_files)
    check_payload_size(ordered)

    stage = os.path.join(out_dir, "stage")
    os.makedirs(stage, exist_ok=True)
    for old in os.listdir(stage):
        os.unlink(os.path.join(stage, old))
    rc = ["// Generated from file.lst by payload_rc.py: one RCDATA resource per payload file.",
          "#pragma code_page(1250)"]
    for index, (name, path, _) in enumerate(ordered):
        staged = os.path.join(stage, f"{index:05d}")
        os.symlink(os.path.abspath(path), staged)
        # The LANGUAGE statement (1045, Polish) before each resource also keeps the resource
        # compiler from joining the previous file name and this quoted name into one string.
        rc.append("LANGUAGE 0x15, 0x01")
        rc.append(f"{rc_string(name)} RCDATA {rc_string(staged)}")
    # Made by --checksums at build time, when every embedded file (the built ones too) exists.
    rc.append("LANGUAGE 0x15, 0x01")
    rc.append(f"{CHECKSUMS} RCDATA {rc_string(os.path.join(os.path.abspath(out_dir), 'checksums.bin'))}")
    write_if_changed(os.path.join(out_dir, "payload.rc"), "\n".join(rc) + "\n", CODE_PAGE)

    header = ["// Generated from the last line of file.lst by payload_rc.py.", "#pragma once",
              f"#define PAYLOAD_VERSION_TEXT {rc_string(version)}",
              f"#define PAYLOAD_VERSION_NUMBERS {version_numbers(version)}"]
    write_if_changed(os.path.join(out_dir, "payload_version.h"), "\n".join(header) + "\n", CODE_PAGE)
    own = [f"{index:05d}" for index, (_, path, _) in enumerate(ordered) if path.startswith(payload_dir + os.sep)]
    write_if_changed(os.path.join(out_dir, "payload_deps.txt"), "".join(p + "\n" for p in own))
    names = sorted([name for name, _, _ in ordered] + own_names)
    write_if_changed(os.path.join(out_dir, "rcdata_names.txt"), "".join(n + "\n" for n in names), CODE_PAGE)
    link_tree(os.path.join(out_dir, "files"), ordered)


def parse_arguments(argv: list) -> tuple:
    replacements, program_rc, rest, program_files = {}, [], [], True
    while argv:
        arg = argv.pop(0)
        if arg == "--no-program-files":
            program_files = False
        elif arg == "--replace" and argv and "=" in argv[0]:
            line, path = argv.pop(0).split("=", 1)
            replacements[line] = path
        elif arg == "--program-rc" and argv:
            program_rc.append(argv.pop(0))
        else:
            rest.append(arg)
    if len(rest) != 2:
        sys.exit(__doc__)
    return rest[0], rest[1], replacements, program_rc, program_files


if __name__ == "__main__":
    if sys.argv[1:2] == ["--checksums"] and len(sys.argv) == 3:
        write_checksums(sys.argv[2])
        sys.exit(0)
    payload, out, replace, rc_files, needs_program_files = parse_arguments(sys.argv[1:])
    try:
        main(payload, out, replace, rc_files, needs_program_files)
    except PayloadError as e:
        sys.exit(f"payload error: {e}")
