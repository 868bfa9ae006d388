#!/usr/bin/env python3
"""The check of the linked setup program (cmake/check_image.py) on copies of the built one: it
passes the program as built, and refuses and removes a copy whose image is larger than the
largest seen to start, and one whose RCDATA directory holds fewer names than the build embedded,
as it does when its 16-bit count has wrapped.

Usage: test_check_image.py SETUP_EXE RCDATA_NAMES"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "..", "cmake", "check_image.py")
sys.path.insert(0, os.path.dirname(CHECK))
import check_image  # noqa: E402


def image_size_at(data):
    return struct.unpack_from("<I", data, 0x3C)[0] + 24 + 56


def rcdata_named_count_at(data):
    """File offset of the named-entry count of the RCDATA type's directory."""
    image = check_image.sort_resources.Image(bytearray(data))
    base = image.offset(image.resource_rva)
    named, ids = struct.unpack_from("<HH", data, base + 12)
    for i in range(named + ids):
        rtype, target = struct.unpack_from("<II", data, base + 16 + 8 * i)
        if rtype == check_image.RT_RCDATA:
            return base + (target & 0x7FFFFFFF) + 12
    raise KeyError("no RCDATA")


class CheckImage(unittest.TestCase):
    exe = names = None

    def run_check(self, change=None, names=None):
        """check_image.py on a copy of the built program, changed by change(bytearray)."""
        with tempfile.TemporaryDirectory() as work:
            copy = os.path.join(work, "_setup.exe")
            with open(self.exe, "rb") as f:
                data = bytearray(f.read())
            if change:
                change(data)
            with open(copy, "wb") as f:
                f.write(data)
            names_file = self.names
            if names is not None:
                names_file = os.path.join(work, "names.txt")
                with open(names_file, "w", encoding="cp1250") as f:
                    f.write("".join(n + "\n" for n in names))
            done = subprocess.run([sys.executable, CHECK, copy, names_file], capture_output=True, text=True)
            return done.returncode, done.stderr, os.path.exists(copy)

    def test_the_program_as_built_passes(self):
        code, message, kept = self.run_check()
        self.assertEqual(code, 0, message)
        self.assertTrue(kept)

    def test_each_fault_is_refused_and_the_program_removed(self):
        with open(self.names, encoding="cp1250") as f:
            names = f.read().splitlines()

        def image_size(size):
            return lambda data: struct.pack_into("<I", data, image_size_at(data), size)

        def one_name_fewer(data):
            at = rcdata_named_count_at(data)
            struct.pack_into("<H", data, at, struct.unpack_from("<H", data, at)[0] - 1)

        cases = [
            # (what, change, names, words of the message)
            ("an image larger than the largest that started", image_size(check_image.MAX_IMAGE_BYTES + 0x1000), None,
             ["image is", "at most 2037170176"]),
            ("a name the directory lost, as a wrapped count loses them", one_name_fewer, None,
             [f"holds {len(names) - 1} names", f"embedded {len(names)}"]),
            ("a name the build embedded that the program lacks", None, names + ["ZZ_NOT_THERE"],
             ["missing: ZZ_NOT_THERE"]),
        ]
        for what, change, wanted, words in cases:
            with self.subTest(what):
                code, message, kept = self.run_check(change, wanted)
                self.assertNotEqual(code, 0)
                self.assertFalse(kept, "the refused program was left")
                for word in words:
                    self.assertIn(word, message)
        # The largest image that started is accepted.
        code, message, _ = self.run_check(image_size(check_image.MAX_IMAGE_BYTES))
        self.assertEqual(code, 0, message)


if __name__ == "__main__":
    CheckImage.exe, CheckImage.names = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
