#!/usr/bin/env python3
"""The resource build refuses every payload that would fail at the customer's, naming the
offending line, and turns a good payload into a resource script; one bad payload is also run
through a real CMake configure, to show that the build itself stops."""
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
GENERATOR = os.path.join(SOURCE, "cmake", "payload_rc.py")
# The setup program's own resource scripts, as the build passes them: the licence texts are named
# RCDATA resources beside the payload.
PROGRAM_RC = [os.path.join(SOURCE, *path.split("/"))
              for path in ("setup/_setup.rc", "forms/art/art.rc", "forms/licence/licence.rc")]
PROGRAM_OPTIONS = [option for rc in PROGRAM_RC for option in ("--program-rc", rc)]
# The payloads here are a file or two: the cases of the files the setup program needs are in
# ProgramFiles, and every other case leaves that rule out.
ANY_FILES = "--no-program-files"


def long_line(length, folder=None):
    """A manifest line of length characters, in folders of at most 100 characters each (a Linux
    name holds 255); folder: the length of its folder part, the name taking the rest."""
    if folder is None:
        folder = length - 2
    parts, left = [], folder
    while left > 0:
        part = min(100, left)
        if left - part == 1:  # no part of one character would be left for the separator
            part -= 1
        parts.append("d" * part)
        left -= part + 1
    name = "f" * (length - len("\\".join(parts)) - 1)
    line = "\\".join(parts + [name])
    assert len(line) == length and len(line.rpartition("\\")[0]) == folder, (length, folder, line)
    return line


def make_payload(folder, manifest, files=("a.txt", "b.txt")):
    for name in files:
        path = os.path.join(folder, *name.split("\\"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(name.encode("cp1250"))
    with open(os.path.join(folder, "file.lst"), "wb") as f:
        f.write(manifest)


def run_generator(manifest, files=("a.txt", "b.txt"), options=()):
    with tempfile.TemporaryDirectory() as payload, tempfile.TemporaryDirectory() as out:
        make_payload(payload, manifest, files)
        done = subprocess.run([sys.executable, GENERATOR, *PROGRAM_OPTIONS, ANY_FILES, *options, payload, out],
                              capture_output=True, text=True)
        rc = ""
        if done.returncode == 0:
            with open(os.path.join(out, "payload.rc"), encoding="cp1250") as f:
                rc = f.read()
        return done.returncode, done.stderr, rc


class Refusals(unittest.TestCase):
    CASES = [
        # (what, manifest, files, words the message must hold)
        ("a listed file is missing", b"a.txt\r\nmissing.txt\r\n1.0\r\n", ("a.txt",),
         ["line 2", "'missing.txt'", "no such file"]),
        ("a blank line", b"a.txt\r\n\r\nb.txt\r\n1.0\r\n", ("a.txt", "b.txt"), ["line 2", "blank"]),
        ("a drive", b"a.txt\r\nC:\\b.txt\r\n1.0\r\n", ("a.txt",), ["line 2", "drive"]),
        ("a leading backslash", b"\\a.txt\r\n1.0\r\n", ("a.txt",), ["line 1", "begins with"]),
        ("a .. component", b"a.txt\r\ndane\\..\\..\\b.txt\r\n1.0\r\n", ("a.txt",), ["line 2", "'..'"]),
        ("a trailing space", b"a.txt\r\nb.txt \r\n1.0\r\n", ("a.txt", "b.txt "), ["line 2", "space"]),
        ("two lines with one resource name", b"a b.txt\r\na-b.txt\r\n1.0\r\n", ("a b.txt", "a-b.txt"),
         ["line 2", "A_B_TXT", "line 1"]),
        ("the same file twice", b"a.txt\r\nA.TXT\r\n1.0\r\n", ("a.txt",), ["line 2", "A_TXT"]),
        ("a line taking the manifest's name", b"file-lst\r\n1.0\r\n", ("file-lst",),
         ["line 1", "FILE_LST", "manifest"]),
        ("a line that Windows would take for a resource number", b"a.txt\r\n#1\r\n1.0\r\n", ("a.txt", "#1"),
         ["line 2", "'#'", "number"]),
        ("more than 65535 file lines", b"a.txt\r\n" * 65536 + b"1.0\r\n", ("a.txt",), ["line 65536", "65535"]),
        ("no version line (empty manifest)", b"", (), ["no version line"]),
        ("no version line (last line is a file)", b"a.txt\r\nb.txt\r\n", ("a.txt", "b.txt"),
         ["line 2", "no version line"]),
        ("a zero byte", b"a.txt\r\n\0\r\n1.0\r\n", ("a.txt",), ["zero byte"]),
        ("a forward slash", b"a.txt\r\ndane/b.txt\r\n1.0\r\n", ("a.txt", "dane\\b.txt"), ["line 2", "'/'"]),
        # The program's own named resources: a payload file of one of their names would be joined
        # with the licence text into one resource of two languages.
        ("a line taking the English licence's name", b"a.txt\r\nlicence.en\r\n1.0\r\n", ("a.txt", "licence.en"),
         ["line 2", "LICENCE_EN", "program's own"]),
        ("a line taking the Polish licence's name", b"Licence-PL\r\n1.0\r\n", ("Licence-PL",),
         ["line 1", "LICENCE_PL", "program's own"]),
        ("the manifest listed in another case", b"a.txt\r\nFILE.LST\r\n1.0\r\n", ("a.txt",),
         ["line 2", "'FILE.LST'", "another case"]),
        # Names beyond ASCII: the installed single-byte application opens its files in the system
        # code page, and the resource lookup converts through it too.
        ("a Polish name in UTF-8", "a.txt\r\nzażółć.txt\r\n1.0\r\n".encode("utf-8"), ("a.txt",),
         ["line 2", "'za<C5><BC><C3><B3><C5><82><C4><87>.txt'", "byte above 127 (0xC5)",
          "read as UTF-8 it is 'zażółć.txt'",
          "system code page", "shipped names are ASCII"]),
        ("a Polish name in Windows-1250", "dane\\zażółć.txt\r\n1.0\r\n".encode("cp1250"),
         ("dane\\zażółć.txt",), ["line 1", "'dane\\za<BF><F3><B3><E6>.txt'", "byte above 127 (0xBF)",
                                   "system code page", "ASCII"]),
        ("a version beyond ASCII", "a.txt\r\nwersja 1.0 próbna\r\n".encode("cp1250"), ("a.txt",),
         ["line 2", "'wersja 1.0 pr<F3>bna'", "byte above 127 (0xF3)", "shows the version in the system code page"]),
        ("a byte Windows-1250 does not define", b"a.txt\r\nb\x81.txt\r\n1.0\r\n", ("a.txt",),
         ["line 2", "'b<81>.txt'", "byte above 127 (0x81)"]),
        ("a UTF-8 byte-order mark", b"\xef\xbb\xbfa.txt\r\n1.0\r\n", ("a.txt",),
         ["line 1", "UTF-8 byte-order mark", "EF BB BF"]),
        ("a UTF-16 byte-order mark", "a.txt\r\n1.0\r\n".encode("utf-16"), ("a.txt",),
         ["line 1", "UTF-16 byte-order mark", "FF FE"]),
        ("a blank line after the version", b"a.txt\r\n1.0\r\n\r\n", ("a.txt",),
         ["line 3", "blank line after", "line 2 ('1.0')", "version must be the manifest's last line"]),
        ("blank lines after the version", b"a.txt\r\n1.0\r\n\r\n \r\n", ("a.txt",),
         ["line 3", "line 2 ('1.0')", "last line"]),
        # Backslashes as written, not doubled.
        ("a .. component, shown as written", b"a.txt\r\nsub\\..\\b c.txt\r\n1.0\r\n", ("a.txt",),
         ["line 2 ('sub\\..\\b c.txt')", "'..'"]),
        ("a tab", b"a.txt\r\nb\tc.txt\r\n1.0\r\n", ("a.txt",), ["line 2 ('b<09>c.txt')", "'<09>'"]),
        # Device names: Windows opens the device in any folder, with any extension, in any case
        # ("Setup failed." at CON, "installed successfully" and no file at nul.txt).
        ("a device name", b"a.txt\r\nCON\r\n1.0\r\n", ("a.txt", "CON"), ["line 2 ('CON')", "device name CON"]),
        ("a device name with an extension in a folder", b"a.txt\r\ndane\\aux.prd\r\n1.0\r\n",
         ("a.txt", "dane\\aux.prd"), ["line 2 ('dane\\aux.prd')", "'aux.prd'", "device name AUX"]),
        ("nul.txt", b"nul.txt\r\n1.0\r\n", ("nul.txt",), ["line 1", "device name NUL"]),
        ("PRN", b"Prn.log\r\n1.0\r\n", ("Prn.log",), ["line 1", "device name PRN"]),
        ("a device name as a folder", b"a.txt\r\nLpt1\\x.txt\r\n1.0\r\n", ("a.txt", "Lpt1\\x.txt"),
         ["line 2", "'Lpt1'", "device name LPT1"]),
        ("COM9 with spaces before its extension", b"COM9 .log\r\n1.0\r\n", ("COM9 .log",),
         ["line 1", "device name COM9"]),
        ("COM0", b"com0\r\n1.0\r\n", ("com0",), ["device name COM0"]),
        ("LPT9", b"dane\\lpt9.txt\r\n1.0\r\n", ("dane\\lpt9.txt",), ["device name LPT9"]),
        # Windows drops the spaces and dots at the end of every part of a path.
        ("a folder part ending in a space", b"a.txt\r\nsp \\y.dat\r\n1.0\r\n", ("a.txt", "sp \\y.dat"),
         ["line 2 ('sp \\y.dat')", "'sp '", "ends in a space"]),
        ("a name ending in a dot", b"a.txt.\r\n1.0\r\n", ("a.txt.",), ["line 1", "'a.txt.'", "ends in a dot"]),
        ("a folder part ending in a dot", b"dane.\\x.txt\r\n1.0\r\n", ("dane.\\x.txt",),
         ["line 1", "'dane.'", "ends in a dot"]),
        # One name is a file or a folder, in any letter case.
        ("a file of a folder's name in another case", b"dane\\x.txt\r\nDANE\r\n1.0\r\n", ("dane\\x.txt", "DANE"),
         ["line 2 ('DANE')", "line 1 ('dane\\x.txt')", "folder 'dane'", "any letter case"]),
        ("a file of a folder's name before it", b"a\\b\r\nA\\B\\c.txt\r\n1.0\r\n", ("a\\b", "A\\B\\c.txt"),
         ["line 1 ('a\\b')", "line 2 ('A\\B\\c.txt')", "folder 'A\\B'"]),
        # The linker's limit on a resource name.
        ("a line longer than a resource name can be", f"{long_line(257, folder=100)}\r\n1.0\r\n".encode(),
         (long_line(257, folder=100),),
         ["line 1", "257 characters", "longer than the 256", "resource"]),
        # A line that leaves too little room for the default target: with "C:\\Program Files
        # (x86)\\Vemar\\Tekon42" (36 characters), a line of 225 failed at install.
        ("a line too long for the default target", f"a.txt\r\n{long_line(215, folder=100)}\r\n1.0\r\n".encode(),
         ("a.txt", long_line(215, folder=100)),
         ["line 2", "215 characters", "at most 35 characters", "the default one has 36",
          "C:\\Program Files (x86)\\Vemar\\Tekon42", "259", "'.t42undo'",
          "This payload allows a target of at most 35 characters", "shorten the line by at least 1"]),
        ("a line of 256 characters", f"{long_line(256, folder=100)}\r\n1.0\r\n".encode(), (long_line(256, folder=100),),
         ["line 1", "256 characters", "at most -6 characters"]),
        ("a folder too long for the default target", f"{long_line(213, folder=211)}\r\n1.0\r\n".encode(),
         (long_line(213, folder=211),), ["line 1", "at most 35 characters", "a folder of at most 247"]),
        # Faults of the files themselves and of the version line.
        ("a folder listed as a file", b"a.txt\r\ndane\r\n1.0\r\n", ("a.txt", "dane\\x.txt"),
         ["line 2 ('dane')", "is a folder", "not a file"]),
        ("a tab in the version line", b"a.txt\r\n1.0\tbeta\r\n", ("a.txt",),
         ["line 2 ('1.0<09>beta')", "control character 0x09", "version"]),
        ("DEL in the version line", b"a.txt\r\n1.0\x7f\r\n", ("a.txt",), ["line 2", "control character 0x7F"]),
        ("UTF-16 without a mark", "a.txt\r\n1.0\r\n".encode("utf-16-le"), ("a.txt",),
         ["UTF-16", "little-endian", "without a byte-order mark"]),
        ("UTF-16 big-endian without a mark", "a.txt\r\n1.0\r\n".encode("utf-16-be"), ("a.txt",),
         ["UTF-16", "big-endian", "without a byte-order mark"]),
    ]

    # Lines at the edge of each rule, and names that only look like a refused one.
    ACCEPTED = [
        ("names that are no device names", ["console.txt", "com10.txt", "nullify.dat", "aux_data\\x.txt", "lpt.txt",
                                            "CONx", "dane\\prn1.txt", "con-1.txt"]),
        ("dots and spaces inside the parts", ["a. b.txt", "dane\\.hidden", "x .y\\z"]),
        ("a folder and a file of the same name in two folders", ["dane\\x.txt", "x\\dane"]),
        ("a line as long as the default target allows", [long_line(214, folder=100)]),
        ("a folder as long as the default target allows", [long_line(212, folder=210)]),
    ]

    def test_each_bad_payload_stops_the_build_naming_the_line(self):
        for what, manifest, files, words in self.CASES:
            with self.subTest(what):
                code, message, _ = run_generator(manifest, files)
                self.assertNotEqual(code, 0, "refused")
                for word in words:
                    self.assertIn(word, message)

    def test_lines_at_the_edge_of_each_rule_build(self):
        for what, lines in self.ACCEPTED:
            with self.subTest(what):
                code, message, _ = run_generator(manifest_of(lines), lines)
                self.assertEqual(code, 0, message)

    def test_an_unreadable_file_is_refused_naming_its_line(self):
        with tempfile.TemporaryDirectory() as payload, tempfile.TemporaryDirectory() as out:
            make_payload(payload, b"a.txt\r\ndane\\b.txt\r\n1.0\r\n", ("a.txt", "dane\\b.txt"))
            os.chmod(os.path.join(payload, "dane", "b.txt"), 0)
            command = [sys.executable, GENERATOR, ANY_FILES, payload, out]
            if os.geteuid() == 0:
                # Root reads any file: the generator runs in a user namespace of its own, as an
                # unmapped user without root's rights over this machine's files.
                for folder in (payload, os.path.join(payload, "dane"), out):
                    os.chmod(folder, 0o777)
                command = ["unshare", "--user", *command]
            done = subprocess.run(command, capture_output=True, text=True)
            self.assertNotEqual(done.returncode, 0)
            self.assertIn("line 2 ('dane\\b.txt'): cannot be read", done.stderr)
            self.assertIn("Permission denied", done.stderr)
            self.assertNotIn("Traceback", done.stderr)

    def test_the_limits_are_the_program_s(self):
        # The default target and the temporary name as the program's sources spell them: a change
        # there without one here would let a payload through that fails at install.
        sys.path.insert(0, os.path.dirname(GENERATOR))
        import payload_rc
        with open(os.path.join(SOURCE, "forms", "Unit2.cpp")) as f:
            default = re.search(r'GetProgramFilesDir\(\) \+ L?"((?:[^"\\]|\\.)*)"', f.read())
        self.assertIsNotNone(default, "the default target in forms/Unit2.cpp")
        suffix = default.group(1).replace("\\\\", "\\")
        self.assertEqual(payload_rc.DEFAULT_TARGET, "C:\\Program Files (x86)" + suffix)
        sources = ""
        for name in sorted(os.listdir(os.path.join(SOURCE, "tools"))):
            if name.endswith(".cpp"):
                with open(os.path.join(SOURCE, "tools", name)) as f:
                    sources += f.read()
        self.assertEqual(re.findall(r'kUndoSuffix\[\] = "([^"]*)"', sources), [payload_rc.PART_SUFFIX])
        self.assertEqual(payload_rc.MAX_PATH_CHARS, 260 - 1, "MAX_PATH less its terminating NUL")
        self.assertEqual(payload_rc.longest_target(["dane\\KP3 - kody monitorowania.prd", "a.txt"]),
                         (259 - 1 - 33 - len(".t42undo"), "dane\\KP3 - kody monitorowania.prd"))

    def test_messages_show_backslashes_once(self):
        code, message, _ = run_generator(b"a.txt\r\nsub\\..\\b c.txt\r\n1.0\r\n", ("a.txt",))
        self.assertNotEqual(code, 0)
        self.assertNotIn("\\\\", message)

    def test_lf_and_cr_line_ends_give_what_cr_lf_gives(self):
        # The setup program's loader splits at CR LF, CR or LF alike (tools/), so the build takes all three.
        results = {}
        for ending in ("\r\n", "\n", "\r"):
            manifest = ending.join(["a.txt", "dane\\b.txt", "file.lst", "1.00.034"]).encode() + ending.encode()
            code, message, rc = run_generator(manifest, ("a.txt", "dane\\b.txt"))
            self.assertEqual(code, 0, message)
            results[ending] = [line.split()[0] for line in rc.splitlines()
                               if " RCDATA " in line and not line.startswith("//")]
        self.assertEqual(results["\n"], results["\r\n"])
        self.assertEqual(results["\r"], results["\r\n"])
        self.assertEqual(results["\r\n"], ['"FILE_LST"', '"A_TXT"', '"DANE_B_TXT"', "1"])

    def test_a_payload_too_large_for_a_32_bit_process_is_refused_with_the_limit_and_its_size(self):
        limit = 1940 * 1024 * 1024  # measured under WoW64: bench/README.md
        manifest = b"big.bin\r\n1.0\r\n"
        for size, refused in ((limit, False), (limit + 1, True)):
            with self.subTest(size=size), tempfile.TemporaryDirectory() as payload, \
                    tempfile.TemporaryDirectory() as out:
                make_payload(payload, manifest, ())
                # Sparse: the build measures the files and never reads them.
                with open(os.path.join(payload, "big.bin"), "wb") as f:
                    f.truncate(size - len(manifest))
                done = subprocess.run([sys.executable, GENERATOR, ANY_FILES, payload, out], capture_output=True,
                                      text=True)
                if refused:
                    self.assertNotEqual(done.returncode, 0)
                    self.assertIn(f"the payload is {size} bytes", done.stderr)
                    self.assertIn(f"at most {limit} bytes (1940 MiB)", done.stderr)
                else:
                    self.assertEqual(done.returncode, 0, done.stderr)

    def test_the_manifest_the_files_and_the_program_s_own_fit_in_one_resource_table(self):
        # A resource type holds at most 65,535 names, the two licence texts and the manifest
        # among them: 65,532 files fit, with file.lst listed or not (it is embedded once); one
        # more makes the count wrap in the linked program.
        files = [f"f{i:05}.txt" for i in range(65533)]
        for what, lines, refused in (("65,532 files and file.lst listed", files[:-1] + ["file.lst"], False),
                                     ("65,532 files", files[:-1], False),
                                     ("65,533 files and file.lst listed", files + ["file.lst"], True),
                                     ("65,533 files", files, True)):
            with self.subTest(what):
                manifest = "".join(line + "\r\n" for line in lines).encode() + b"1.0\r\n"
                code, message, _ = run_generator(manifest, [line for line in lines if line != "file.lst"])
                if refused:
                    self.assertNotEqual(code, 0)
                    for word in (f"line {len(lines)}", "65536 named resources", "LICENCE_EN, LICENCE_PL",
                                 "at most 65532 files"):
                        self.assertIn(word, message)
                else:
                    self.assertEqual(code, 0, message)

    def test_the_names_the_linked_program_must_hold_are_listed(self):
        with tempfile.TemporaryDirectory() as payload, tempfile.TemporaryDirectory() as out:
            make_payload(payload, b"b.txt\r\na.txt\r\nfile.lst\r\n1.0\r\n", ("a.txt", "b.txt"))
            done = subprocess.run([sys.executable, GENERATOR, *PROGRAM_OPTIONS, ANY_FILES, payload, out],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(out, "rcdata_names.txt")) as f:
                self.assertEqual(f.read().splitlines(), ["A_TXT", "B_TXT", "FILE_LST", "LICENCE_EN", "LICENCE_PL"])

    def test_a_good_payload_gives_one_resource_per_file_in_language_1045(self):
        code, message, rc = run_generator(b"a.txt\r\ndane\\KP3 - b.txt\r\nfile.lst\r\n1.00.034\r\n",
                                          ("a.txt", "dane\\KP3 - b.txt"))
        self.assertEqual(code, 0, message)
        names = [line.split()[0].strip('"') for line in rc.splitlines() if " RCDATA " in line and not line.startswith("//")]
        self.assertEqual(names, ["FILE_LST", "A_TXT", "DANE_KP3___B_TXT", "1"])
        self.assertEqual(rc.count("LANGUAGE 0x15, 0x01"), 4)

    def test_a_replacement_outside_the_manifest_is_refused(self):
        code, message, _ = run_generator(b"a.txt\r\n1.0\r\n", ("a.txt",), ("--replace", "c.txt=/nowhere/c.txt"))
        self.assertNotEqual(code, 0)
        self.assertIn("C_TXT", message)

    def test_the_build_stops_at_configure(self):
        with tempfile.TemporaryDirectory() as payload, tempfile.TemporaryDirectory() as build:
            make_payload(payload, b"a.txt\r\nmissing.txt\r\n1.0\r\n", ("a.txt",))
            toolchain = os.path.join(SOURCE, "cmake", "toolchain-i686-mingw.cmake")
            done = subprocess.run(["cmake", "-S", SOURCE, "-B", build, f"-DCMAKE_TOOLCHAIN_FILE={toolchain}",
                                   f"-DPAYLOAD_DIR={payload}", "-DT42_TESTS=OFF"],
                                  capture_output=True, text=True)
            self.assertNotEqual(done.returncode, 0)
            self.assertIn("line 2 ('missing.txt'): no such file", done.stderr)


# The files the setup program itself needs, as a manifest lists them in the shipped payload.
PROGRAM_FILES = ["tekon42.e", "kp2v4.wze", "Kp3v4.wze", "kp3v5.wze", "kp3v6.wze", "kp1v1.wze", "KR8.wze", "tekon42.exe"]
# ... and what each message must say needs it.
NEEDED_FOR = ["renames it to tekon42.dll", "renames it to kp2v4.wzr", "renames it to kp3v4.wzr",
              "renames it to kp3v5.wzr", "renames it to kp3v6.wzr", "renames it to kp1v1.wzr", "renames it to KR8.wzr",
              "shortcuts start it"]


def manifest_of(lines, version="1.0"):
    return "".join(line + "\r\n" for line in lines).encode("cp1250") + version.encode() + b"\r\n"


class ProgramFiles(unittest.TestCase):
    """A setup's payload must hold the files its English rules rename and its shortcuts start:
    without one, every English installation ends in "Setup failed." after installing all."""

    def run_setup_payload(self, lines):
        with tempfile.TemporaryDirectory() as payload, tempfile.TemporaryDirectory() as out:
            make_payload(payload, manifest_of(lines), [line for line in lines if line != "file.lst"])
            done = subprocess.run([sys.executable, GENERATOR, *PROGRAM_OPTIONS, payload, out], capture_output=True,
                                  text=True)
            return done.returncode, done.stderr

    def test_a_payload_holding_them_builds_whatever_their_letter_case(self):
        for what, names in (("as shipped", PROGRAM_FILES), ("upper case", [n.upper() for n in PROGRAM_FILES])):
            with self.subTest(what):
                code, message = self.run_setup_payload(["a.txt"] + names + ["file.lst"])
                self.assertEqual(code, 0, message)

    def test_each_missing_one_is_named_with_what_needs_it(self):
        for missing, why in zip(PROGRAM_FILES, NEEDED_FOR):
            with self.subTest(missing):
                code, message = self.run_setup_payload(["a.txt"] + [n for n in PROGRAM_FILES if n != missing])
                self.assertNotEqual(code, 0)
                self.assertRegex(message, rf"(?i)no {missing} \(")
                self.assertIn(why, message)
                self.assertEqual(message.count(" no "), 1, "only the missing one is named")

    def test_all_missing_are_named_at_once(self):
        code, message = self.run_setup_payload(["a.txt"])
        self.assertNotEqual(code, 0)
        for name, why in zip(PROGRAM_FILES, NEEDED_FOR):
            self.assertRegex(message, rf"(?i)no {name} \(")
            self.assertIn(why, message)
        self.assertIn('"Setup failed."', message)

    def test_one_in_a_sub_folder_is_not_the_one_in_the_target_folder(self):
        code, message = self.run_setup_payload([n if n != "KR8.wze" else "dane\\KR8.wze" for n in PROGRAM_FILES])
        self.assertNotEqual(code, 0)
        self.assertRegex(message, r"(?i)no KR8\.wze \(")

    def test_the_list_is_the_one_the_program_uses(self):
        # The build's list of needed files against the language rules and the shortcuts as the
        # program's sources spell them: a rule added there without a line here would go unchecked.
        sys.path.insert(0, os.path.dirname(GENERATOR))
        import payload_rc
        with open(os.path.join(SOURCE, "tools", "LanguageVariant.cpp")) as f:
            rules = f.read()
        renames = re.search(r"kEnglishRenames\[\] = \{(.*?)\};", rules, re.S).group(1)
        renamed = re.findall(r'\{"\\\\([^"]+)",\s*"\\\\([^"]+)"\}', renames)
        self.assertEqual(len(renamed), 7, renames)
        with open(os.path.join(SOURCE, "forms", "Unit3Shortcuts.cpp")) as f:
            started = set(re.findall(r'CreateShortcut\((?:\w+->Target \+ "\\\\|FileInFolder\(\w+->Target, ")([^"]+)"',
                                     f.read()))
        self.assertEqual(len(started), 1, started)
        wanted = [(old.lower(), f"renames it to {new}") for old, new in renamed]
        wanted += [(name.lower(), "shortcuts start it") for name in started]
        built = [(name.lower(), why) for name, why in payload_rc.PROGRAM_FILES]
        self.assertEqual(len(built), len(wanted))
        for (name, why), (built_name, built_why) in zip(wanted, built):
            self.assertEqual(built_name, name)
            self.assertIn(why, built_why)

    def test_the_committed_payload_holds_them(self):
        with open(os.path.join(SOURCE, "payload", "file.lst"), "rb") as f:
            listed = {line.lower() for line in f.read().decode("cp1250").split("\r\n")}
        for name in PROGRAM_FILES:
            self.assertIn(name.lower(), listed)


class CMakeReading(unittest.TestCase):
    """cmake/Payload.cmake with a payload whose names CMake's lists would split (';') or join
    ('['), in a folder whose path make and the shell would read ('$', '`', quotes): configure,
    build, and a changed file embedded again by its content, whatever its date."""

    def test_names_with_list_characters_build_and_are_followed_by_content(self):
        names = ["a;b.txt", "c[d.txt", "dane\\e].txt", "f g.txt"] + PROGRAM_FILES
        with tempfile.TemporaryDirectory() as work:
            payload = os.path.join(work, "pay $(x) `y` \"q\" 'r';s")
            project, build = (os.path.join(work, d) for d in ("project", "build"))
            os.makedirs(payload)
            make_payload(payload, manifest_of(names + ["file.lst"]), names)
            os.makedirs(project)
            os.symlink(os.path.join(SOURCE, "cmake"), os.path.join(project, "cmake"))
            with open(os.path.join(project, "CMakeLists.txt"), "w") as f:
                f.write(f"""cmake_minimum_required(VERSION 3.25)
project(payload_only C RC)
set(PYTHON3 "{sys.executable}")
include(cmake/Payload.cmake)
set(T42_PROGRAM_RC)
t42_payload(embedded "${{PAYLOAD}}")
""")
            toolchain = os.path.join(SOURCE, "cmake", "toolchain-i686-mingw.cmake")
            done = subprocess.run(["cmake", "-S", project, "-B", build, f"-DCMAKE_TOOLCHAIN_FILE={toolchain}",
                                   f"-DPAYLOAD={payload}"], capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            table = os.path.join(build, "embedded", "checksums.bin")

            def build_and_read():
                done = subprocess.run(["cmake", "--build", build, "-j2"], capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                with open(table, "rb") as f:
                    return done.stdout, f.read()

            _, first = build_and_read()
            output, again = build_and_read()
            self.assertNotIn("Building RC object", output, "an unchanged payload compiles nothing")
            self.assertEqual(again, first)
            sys.path.insert(0, os.path.dirname(GENERATOR))
            import payload_rc
            for number, name in enumerate(names[:3], start=1):
                with self.subTest(name):
                    # A changed file of the same size with an old date, as an archive's files or
                    # "cp -p" of one leave it: embedded again all the same.
                    path = os.path.join(payload, *name.split("\\"))
                    with open(path, "rb") as f:
                        content = f.read()
                    with open(path, "wb") as f:
                        f.write(content[::-1] if content[::-1] != content else content.upper())
                    os.utime(path, (978307200, 978307200))  # 2001
                    output, table_now = build_and_read()
                    self.assertIn("Building RC object", output, "a change to the file is followed")
                    self.assertNotEqual(payload_rc.parse_checksum_table(table_now)[number],
                                        payload_rc.parse_checksum_table(first)[number])
                    first = table_now


class Checksums(unittest.TestCase):
    """The checksum table made at build time: the manifest first, then the file of each manifest
    line in order (the manifest again where it lists itself), each as size and zlib's CRC-32."""

    def test_the_table_holds_the_manifest_and_every_line_in_order(self):
        sys.path.insert(0, os.path.dirname(GENERATOR))
        import payload_rc
        manifest = b"b.txt\r\ndane\\KP3 - c.txt\r\nfile.lst\r\na.txt\r\n1.0\r\n"
        files = ("a.txt", "b.txt", "dane\\KP3 - c.txt")
        with tempfile.TemporaryDirectory() as payload, tempfile.TemporaryDirectory() as out:
            make_payload(payload, manifest, files)
            for arguments in ([ANY_FILES, payload, out], ["--embed", out]):
                done = subprocess.run([sys.executable, GENERATOR, *arguments], capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(out, "checksums.bin"), "rb") as f:
                table = f.read()
        expected = [manifest, b"b.txt", "dane\\KP3 - c.txt".encode("cp1250"), manifest, b"a.txt"]
        self.assertEqual(payload_rc.parse_checksum_table(table), [(len(c), zlib.crc32(c)) for c in expected])
        self.assertEqual(table[:8], b"PCRC" + struct.pack("<I", 5), "magic and count, little-endian")
        self.assertEqual(struct.unpack("<I", table[-4:])[0], zlib.crc32(table[:-4]), "the table's own CRC-32")
        for damaged in (table[:-1], table[:5] + b"\xff" + table[6:], b"PCRD" + table[4:]):
            with self.assertRaises(ValueError):
                payload_rc.parse_checksum_table(damaged)


class Replacements(unittest.TestCase):
    """A built file embedded for a manifest line: it need not exist yet, the folder's own file
    need not exist at all, and the payload as embedded shows it under the listed path."""

    def test_the_built_file_takes_the_place_of_the_listed_one(self):
        with tempfile.TemporaryDirectory() as payload, tempfile.TemporaryDirectory() as out:
            make_payload(payload, b"a.txt\r\ndane\\App.EXE\r\nfile.lst\r\n1.0\r\n", ("a.txt",))
            built = os.path.join(out, "built", "app.exe")
            done = subprocess.run([sys.executable, GENERATOR, ANY_FILES, "--replace", f"dane\\app.exe={built}", payload,
                                   out],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            os.makedirs(os.path.dirname(built))
            with open(built, "wb") as f:
                f.write(b"built")
            files = os.path.join(out, "files")
            with open(os.path.join(files, "dane", "App.EXE"), "rb") as f:
                self.assertEqual(f.read(), b"built")
            with open(os.path.join(files, "a.txt"), "rb") as f:
                self.assertEqual(f.read(), b"a.txt")
            self.assertEqual(sorted(os.listdir(files)), ["a.txt", "dane", "file.lst"])
            with open(os.path.join(out, "settings.json")) as f:
                self.assertEqual(json.load(f)["replacements"], {"dane\\app.exe": built}, "kept for the build step")
            with open(os.path.join(out, "payload.rc"), encoding="cp1250") as f:
                rc = f.read()
            self.assertIn('"DANE_APP_EXE" RCDATA', rc)


if __name__ == "__main__":
    unittest.main(verbosity=2)
