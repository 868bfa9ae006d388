#!/usr/bin/env python3
"""Turns a payload folder into the resource script that embeds it in the setup program.

The folder holds file.lst (one relative path per line, then the payload's version) and the
files it lists. Every file becomes one RT_RCDATA resource, language 1045, named by the
resource-name rule (space, '-', '.' and '\\' become '_'), stored in upper case; file.lst itself
is always embedded as FILE_LST, which the setup program reads at start-up.

The program would only find a bad manifest at the customer's, in the middle of an
installation, so every such fault stops the build here with the offending line named.

Usage: payload_rc.py [--replace LINE=FILE]... [--program-rc RC_FILE]... [--no-program-files]
                     [--remove-on-refusal PROGRAM]... PAYLOAD_DIR OUT_DIR
       payload_rc.py --embed OUT_DIR
--replace embeds FILE for the manifest line LINE instead of the payload folder's file; FILE may
be a build product that does not exist yet (the stand-ins of payload/ are built after configure).
--program-rc names a resource script of the setup program itself: its named RCDATA resources
(the licence texts) share the payload's resource type, so they count towards its 65,535 names
and no manifest line may take one of their names.
--no-program-files: the payload is no setup's (a benchmark's), so the files that the setup program
itself needs from it (PROGRAM_FILES) are not required.
--remove-on-refusal names a program that carries the payload: --embed removes it when it refuses
the payload, so no program of an earlier payload is left looking finished.

The first form runs when the build is configured: it checks the payload and writes what the
build needs, and its settings to OUT_DIR/settings.json. --embed runs at the start of every build,
when every embedded file (the built ones too) exists: it checks and writes all of that again from
the folder as it is then, and decides by content what is embedded again. It writes
OUT_DIR/checksums.bin, the checksum table that the resource script embeds as RCDATA number 1 (see
write_checksums), and OUT_DIR/content.txt, the size and SHA-256 of every embedded file. Each is
written only when what it holds changes, and the resource script's object depends on both: a
changed file is embedded again whatever its date (an archive's files keep their own, older
ones), and an unchanged one costs no new resource object.

Writes OUT_DIR/payload.rc, OUT_DIR/payload_version.h, OUT_DIR/rcdata_names.txt (every named RCDATA
resource the linked program must hold, the program's own included: check_image.py compares the
linked program with it), OUT_DIR/stage/ (links to the embedded files under plain names, so the
resource script holds no unusual characters and the build's own files name no file of the
folder: CMake's lists would split a name at a ';', make and the shell would read a '$' or a
quote) and OUT_DIR/files/ (the payload as embedded: file.lst and links to every listed file
under its listed path).
"""
import hashlib
import json
import os
import re
import stat
import struct
import sys
import zlib

MANIFEST = "file.lst"
CODE_PAGE = "cp1250"  # manifest lines are single-byte Windows-1250 text
# Byte-order marks: a manifest saved as Unicode text by an editor.
BYTE_ORDER_MARKS = [(b"\xef\xbb\xbf", "UTF-8"), (b"\xff\xfe", "UTF-16"), (b"\xfe\xff", "UTF-16")]
MAX_FILES = 65535  # the installer counts files in 16 bits
# GNU ld merges the resource objects' .rsrc sections only while every name has at most 256
# characters; a longer one links into ".rsrc merge failure: corrupt .rsrc section".
MAX_RESOURCE_NAME = 256
FORBIDDEN = set('<>"|?*/') | {chr(c) for c in range(32)}
FORBIDDEN_OR_SPECIAL = FORBIDDEN | {":"}
# Names that Windows takes for a device in any folder, in any letter case, with or without an
# extension and with spaces before it ("nul.txt", "Aux .prd"): a file of such a name opens the
# device, so its write fails ("Setup failed.") or goes nowhere. COM0 and LPT0 are reserved too.
DEVICE_NAMES = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"} | {f"{port}{n}" for port in ("COM", "LPT")
                                                                    for n in range(10)}

# Room for the installed files' paths. The installed application opens its files through
# single-byte (...A) calls, and the setup program writes them through them too: a path of at most
# MAX_PATH (260) characters with its terminating NUL, so 259. The setup program keeps an earlier
# file under its name and PART_SUFFIX until the installation ends (tools/Install.cpp), and makes
# each folder with CreateDirectoryA, which takes a folder of fewer than MAX_PATH - 12 (248)
# characters. So a line fits under a target folder T (without a trailing "\\") when
#   len(T) + 1 + len(line) + len(PART_SUFFIX) <= MAX_PATH_CHARS, and, for each folder F of the line,
#   len(T) + 1 + len(F) <= MAX_FOLDER_CHARS.
MAX_PATH_CHARS = 259
MAX_FOLDER_CHARS = 247
PART_SUFFIX = ".t42undo"
# The target the setup program proposes where t42.ini names none: GetProgramFilesDir() +
# "\\Vemar\\Tekon42" (forms/Unit2.cpp). A 32-bit program reads the 32-bit Program Files, which on a
# 64-bit Windows is the longer name; a payload must install there.
DEFAULT_TARGET = "C:\\Program Files (x86)\\Vemar\\Tekon42"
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


def device_name(part: str) -> str:
    """The device a path part names for Windows ("AUX" for "aux.prd"), or ""."""
    base = part.split(".")[0].rstrip(" ").upper()
    return base if base in DEVICE_NAMES else ""


def check_file_line(number: int, line: str) -> None:
    if line and FORBIDDEN_OR_SPECIAL.isdisjoint(line) and len(line) <= MAX_RESOURCE_NAME \
            and all(part and part[-1] not in " ." and not device_name(part) for part in line.split("\\")):
        return  # the common case, quickly: none of the faults below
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
    for part in line.split("\\"):
        if part[-1] in " .":
            end = "a space" if part[-1] == " " else "a dot"
            raise PayloadError(f"{where}: its part {shown(part)} ends in {end}; Windows drops the spaces and dots at"
                               f" the end of a name, so the file would be written under another name than the"
                               f" line's (or the folder's files would not be found)")
        device = device_name(part)
        if device:
            raise PayloadError(f"{where}: its part {shown(part)} is the Windows device name {device}; in any folder,"
                               f" with any extension and in any letter case, Windows opens the device"
                               f" ({', '.join(sorted(DEVICE_NAMES))}) instead of a file: rename it")
    if len(line) > MAX_RESOURCE_NAME:
        raise PayloadError(f"{where}: {len(line)} characters, longer than the {MAX_RESOURCE_NAME} that a resource"
                           f" name can have (the linker's merge of the resources fails on a longer one)")


def target_room(line: str) -> int:
    """The longest target folder (its characters, without a trailing '\\') under which line's
    file, its temporary name and its folders still fit the single-byte calls' paths."""
    room = MAX_PATH_CHARS - 1 - len(line) - len(PART_SUFFIX)
    folder = line.rpartition("\\")[0]
    if folder:  # the deepest folder is the longest
        room = min(room, MAX_FOLDER_CHARS - 1 - len(folder))
    return room


def longest_target(lines: list) -> tuple:
    """(the longest target folder the payload's file lines allow, the line that sets it)."""
    return min(((target_room(line), line) for line in lines), default=(MAX_PATH_CHARS, ""),
               key=lambda pair: pair[0])


def check_target_room(numbered: list) -> None:
    """Refuses a payload that would not install under a target as long as the default one."""
    for number, line in numbered:
        room = target_room(line)
        if room < len(DEFAULT_TARGET):
            allowed, _ = longest_target([line for _, line in numbered])
            raise PayloadError(
                f"file.lst line {number} ({shown(line)}): {len(line)} characters leave room for a target folder of"
                f" at most {room} characters, and the default one has {len(DEFAULT_TARGET)} ({DEFAULT_TARGET} on a"
                f" 64-bit Windows). The installed files are opened through single-byte calls, which take a path of"
                f" at most {MAX_PATH_CHARS} characters: the target, '\\', the line and '{PART_SUFFIX}' (the"
                f" temporary name of a file that replaces one), and a folder of at most {MAX_FOLDER_CHARS}."
                f" This payload allows a target of at most {allowed} characters; shorten the line by at least"
                f" {len(DEFAULT_TARGET) - room}")


def utf16_without_mark(data: bytes) -> str:
    """"little-endian" or "big-endian" for text that is UTF-16 without a byte-order mark (every
    second byte zero, as in ASCII text saved as UTF-16), else ""."""
    if len(data) < 4:
        return ""
    even, odd = data[0::2], data[1::2]
    if odd.count(0) * 2 >= len(odd) and even.count(0) == 0:
        return "little-endian"
    if even.count(0) * 2 >= len(even) and odd.count(0) == 0:
        return "big-endian"
    return ""


def check_file(number: int, line: str, path: str, payload_dir: str) -> None:
    """Refuses a line whose file the build could not embed: none, a folder, or one it cannot read."""
    def where():
        return f"file.lst line {number} ({shown(line)})"
    try:
        mode = os.stat(path).st_mode
    except OSError:
        raise PayloadError(f"{where()}: no such file in {payload_dir}") from None
    if stat.S_ISDIR(mode):
        raise PayloadError(f"{where()}: is a folder in {payload_dir}, not a file; list each of its files"
                           f" (a line of its own each, '{line}\\NAME')")
    if not stat.S_ISREG(mode):
        raise PayloadError(f"{where()}: is no regular file in {payload_dir} (a device, a pipe or a socket)")
    try:
        with open(path, "rb"):
            pass
    except OSError as e:
        raise PayloadError(f"{where()}: cannot be read in {payload_dir}: {e.strerror}") from None


def check_name_clashes(numbered: list) -> None:
    """Refuses a file whose name is also a folder's: Windows compares names in any letter case,
    and one name in a folder is either a file or a folder."""
    folders = {}
    for number, line in numbered:
        parts = line.split("\\")
        for depth in range(1, len(parts)):
            folders.setdefault("\\".join(parts[:depth]).lower(), (number, line, "\\".join(parts[:depth])))
    for number, line in numbered:
        if line.lower() in folders:
            other, other_line, folder = folders[line.lower()]
            raise PayloadError(f"file.lst line {number} ({shown(line)}): names a file where line {other}"
                               f" ({shown(other_line)}) has the folder {shown(folder)}; Windows compares names in"
                               " any letter case, and one name cannot be a file and a folder: rename one of them")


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
    utf16 = utf16_without_mark(data)
    if utf16:
        raise PayloadError(f"file.lst: is UTF-16 text ({utf16}) without a byte-order mark: every second byte is zero,"
                           " and the setup program reads single-byte text up to the first zero byte; save the"
                           " manifest as plain text (ANSI), without a mark")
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
    control = [b for b in raw_lines[-1] if b < 32 or b == 127]
    if control:
        line = raw_lines[-1].decode(CODE_PAGE, errors="surrogateescape")
        raise PayloadError(f"file.lst line {len(raw_lines)} ({shown(line)}): the version line holds the control"
                           f" character 0x{control[0]:02X}; the setup program shows the version in its window and"
                           " its file version: write it in printable ASCII")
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
    numbered = list(enumerate(file_lines, start=1))
    for number, line in numbered:
        check_file_line(number, line)
    check_target_room(numbered)
    check_name_clashes(numbered)
    for number, line in numbered:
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
        else:
            check_file(number, line, path, payload_dir)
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


def write_if_changed(path: str, text, encoding: str = "utf-8") -> bool:
    """Writes text (or bytes) to path unless it holds them already, so that its time says when what
    it holds last changed; True when it wrote."""
    data = text if isinstance(text, bytes) else text.encode(encoding)
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return False
    with open(path + ".new", "wb") as f:
        f.write(data)
    os.replace(path + ".new", path)
    return True


def link(target: str, at: str) -> None:
    """A symbolic link at `at` to target, left alone where it is one already."""
    if os.path.islink(at) and os.readlink(at) == target:
        return
    if os.path.lexists(at):
        os.unlink(at)
    os.symlink(target, at)


def link_tree(root: str, ordered: list) -> None:
    """The payload as embedded, under its listed paths, for the checks of the built program."""
    wanted = {os.path.join(root, *line.split("\\")): os.path.abspath(path) for _, path, line in ordered}
    for folder, dirs, names in os.walk(root, topdown=False):
        for name in names + dirs:
            at = os.path.join(folder, name)
            if os.path.islink(at) or not os.path.isdir(at):
                if at not in wanted:
                    os.unlink(at)
            elif not os.listdir(at):
                os.rmdir(at)
    made = set()
    for at, target in wanted.items():
        folder = os.path.dirname(at)
        if folder not in made:
            os.makedirs(folder, exist_ok=True)
            made.add(folder)
        link(target, at)


def file_digests(path: str) -> tuple:
    """(size, CRC-32, SHA-256 in hex) of a file, read once, in pieces: payload files may be as
    large as the address space."""
    crc, size, sha = 0, 0, hashlib.sha256()
    with open(path, "rb") as f:
        while piece := f.read(1 << 24):
            crc, size = zlib.crc32(piece, crc), size + len(piece)
            sha.update(piece)
    return size, crc, sha.hexdigest()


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
    """The checksum table and the content record of the payload as embedded (OUT_DIR/files), in
    manifest order, each written only when it changes (see the module's comment)."""
    files = os.path.join(out_dir, "files")
    manifest = os.path.join(files, MANIFEST)
    with open(manifest, "rb") as f:
        lines = split_lines(f.read())
    manifest_digests = file_digests(manifest)  # read once where the manifest lists itself
    entries, content = [], []
    for number, line in enumerate([MANIFEST] + lines[:-1]):
        path = os.path.join(files, *line.split("\\"))
        try:
            size, crc, sha = manifest_digests if line == MANIFEST else file_digests(path)
        except OSError as e:  # a file made unreadable since the check
            where = f"file.lst line {number} ({shown(line)})" if number else MANIFEST
            raise PayloadError(f"{where}: cannot be read: {e.strerror}") from None
        entries.append((size, crc))
        content.append(f"{sha} {size} {resource_name(line)}\n")
    write_if_changed(os.path.join(out_dir, "checksums.bin"), checksum_table(entries))
    write_if_changed(os.path.join(out_dir, "content.txt"), "".join(content), CODE_PAGE)


def main(payload_dir: str, out_dir: str, replacements: dict, program_rc: list, program_files: bool = True) -> None:
    payload_dir = os.path.abspath(payload_dir)
    out_dir = os.path.abspath(out_dir)
    own_names = program_rcdata_names(program_rc)
    _, version, ordered = read_payload(payload_dir, replacements, own_names, program_files)
    check_payload_size(ordered)

    stage = os.path.join(out_dir, "stage")
    os.makedirs(stage, exist_ok=True)
    staged = {f"{index:05d}": os.path.abspath(path) for index, (_, path, _) in enumerate(ordered)}
    for old in os.listdir(stage):
        if old not in staged:
            os.unlink(os.path.join(stage, old))
    rc = ["// Generated from file.lst by payload_rc.py: one RCDATA resource per payload file.",
          "#pragma code_page(1250)"]
    for index, (name, path, _) in enumerate(ordered):
        at = os.path.join(stage, f"{index:05d}")
        link(staged[f"{index:05d}"], at)
        # The LANGUAGE statement (1045, Polish) before each resource also keeps the resource
        # compiler from joining the previous file name and this quoted name into one string.
        rc.append("LANGUAGE 0x15, 0x01")
        rc.append(f"{rc_string(name)} RCDATA {rc_string(at)}")
    # Made by --embed at build time, when every embedded file (the built ones too) exists.
    rc.append("LANGUAGE 0x15, 0x01")
    rc.append(f"{CHECKSUMS} RCDATA {rc_string(os.path.join(out_dir, 'checksums.bin'))}")
    write_if_changed(os.path.join(out_dir, "payload.rc"), "\n".join(rc) + "\n", CODE_PAGE)

    header = ["// Generated from the last line of file.lst by payload_rc.py.", "#pragma once",
              f"#define PAYLOAD_VERSION_TEXT {rc_string(version)}",
              f"#define PAYLOAD_VERSION_NUMBERS {version_numbers(version)}"]
    write_if_changed(os.path.join(out_dir, "payload_version.h"), "\n".join(header) + "\n", CODE_PAGE)
    names = sorted([name for name, _, _ in ordered] + own_names)
    write_if_changed(os.path.join(out_dir, "rcdata_names.txt"), "".join(n + "\n" for n in names), CODE_PAGE)
    link_tree(os.path.join(out_dir, "files"), ordered)


def save_settings(out_dir: str, payload_dir: str, replacements: dict, program_rc: list, program_files: bool,
                  carried_by: list) -> None:
    """What --embed needs to read the payload again at build time. The paths are data here: no
    build file names them."""
    settings = {"payload_dir": os.path.abspath(payload_dir),
                "replacements": {line: os.path.abspath(path) for line, path in replacements.items()},
                "program_rc": [os.path.abspath(rc) for rc in program_rc], "program_files": program_files,
                "remove_on_refusal": [os.path.abspath(program) for program in carried_by]}
    write_if_changed(os.path.join(out_dir, "settings.json"), json.dumps(settings, indent=1) + "\n")


def embed(out_dir: str) -> None:
    """At build time: the payload checked and written again from the folder as it is now, then
    the checksum table and the content record of what is embedded."""
    with open(os.path.join(out_dir, "settings.json")) as f:
        settings = json.load(f)
    try:
        main(settings["payload_dir"], out_dir, settings["replacements"], settings["program_rc"],
             settings["program_files"])
        write_checksums(out_dir)
    except PayloadError:
        for program in settings["remove_on_refusal"]:
            if os.path.lexists(program):
                os.remove(program)
        raise


def parse_arguments(argv: list) -> tuple:
    replacements, program_rc, rest, program_files, carried_by = {}, [], [], True, []
    while argv:
        arg = argv.pop(0)
        if arg == "--no-program-files":
            program_files = False
        elif arg == "--replace" and argv and "=" in argv[0]:
            line, path = argv.pop(0).split("=", 1)
            replacements[line] = path
        elif arg == "--program-rc" and argv:
            program_rc.append(argv.pop(0))
        elif arg == "--remove-on-refusal" and argv:
            carried_by.append(argv.pop(0))
        else:
            rest.append(arg)
    if len(rest) != 2:
        sys.exit(__doc__)
    return rest[0], rest[1], replacements, program_rc, program_files, carried_by


if __name__ == "__main__":
    try:
        if sys.argv[1:2] == ["--embed"] and len(sys.argv) == 3:
            embed(sys.argv[2])
            sys.exit(0)
        payload, out, replace, rc_files, needs_program_files, carried_by = parse_arguments(sys.argv[1:])
        main(payload, out, replace, rc_files, needs_program_files)
        save_settings(out, payload, replace, rc_files, needs_program_files, carried_by)
    except PayloadError as e:
        sys.exit(f"payload error: {e}")
