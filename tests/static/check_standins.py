#!/usr/bin/env python3
"""Checks the built stand-ins of the installed application from outside, reading their PE
files: each has exactly the size of the file it stands in for, with the padding after the PE's
own content; tekon42.exe is a GUI program with Polish texts, tekon42.e a resource-only DLL
with English ones, and the module carries every user-interface resource the program has.

Usage: check_standins.py STANDIN_DIR COMMITTED_PAYLOAD_DIR"""
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_exe import PeFile  # noqa: E402

RT_STRING, RT_MENU, RT_DIALOG = 6, 4, 5
IMAGE_FILE_DLL = 0x2000
IDS_LANGUAGE, IDS_CAPTION = 1, 2


def pe_end(pe):
    return max(raddr + size for _, size, raddr in raw_sections(pe))


def raw_sections(pe):
    d = pe.data
    at = struct.unpack_from("<I", d, 0x3C)[0]
    count, opt_size = struct.unpack_from("<H", d, at + 6)[0], struct.unpack_from("<H", d, at + 20)[0]
    table = at + 24 + opt_size
    for i in range(count):
        raw_size, raw_pointer = struct.unpack_from("<II", d, table + 40 * i + 16)
        yield i, raw_size, raw_pointer


def characteristics(pe):
    at = struct.unpack_from("<I", pe.data, 0x3C)[0]
    return struct.unpack_from("<H", pe.data, at + 22)[0]


def entry_point(pe):
    at = struct.unpack_from("<I", pe.data, 0x3C)[0]
    return struct.unpack_from("<I", pe.data, at + 24 + 16)[0]


def string(resources, ident):
    """A string of the string table, from its only language: (language, text)."""
    block = resources[RT_STRING][ident // 16 + 1]
    (language, data), = block.items()
    at = 0
    for _ in range(ident % 16):
        at += 2 + 2 * struct.unpack_from("<H", data, at)[0]
    length = struct.unpack_from("<H", data, at)[0]
    return language, data[at + 2:at + 2 + 2 * length].decode("utf-16-le")


class Standins(unittest.TestCase):
    standins = None
    committed = None

    @classmethod
    def setUpClass(cls):
        cls.exe = PeFile(os.path.join(cls.standins, "tekon42.exe"))
        cls.module = PeFile(os.path.join(cls.standins, "tekon42.e"))

    def test_each_has_the_size_of_the_file_it_stands_in_for(self):
        for name, pe in (("tekon42.exe", self.exe), ("tekon42.e", self.module)):
            with self.subTest(name):
                self.assertEqual(len(pe.data), os.path.getsize(os.path.join(self.committed, name)))

    def test_the_padding_follows_the_last_section_and_is_zero(self):
        for name, pe in (("tekon42.exe", self.exe), ("tekon42.e", self.module)):
            with self.subTest(name):
                end = pe_end(pe)
                self.assertLess(end, len(pe.data), "padded")
                self.assertEqual(pe.data[end:], bytes(len(pe.data) - end))

    def test_the_program_is_a_gui_executable_and_the_module_a_dll_without_code(self):
        self.assertEqual(self.exe.subsystem, 2, "GUI subsystem")
        self.assertFalse(characteristics(self.exe) & IMAGE_FILE_DLL)
        self.assertTrue(characteristics(self.module) & IMAGE_FILE_DLL)
        self.assertEqual(entry_point(self.module), 0, "no entry point: nothing of it can run")
        self.assertEqual(self.exe.machine, self.module.machine)

    def test_the_program_is_polish_and_the_module_english(self):
        exe, module = self.exe.resources(), self.module.resources()
        self.assertEqual(string(exe, IDS_LANGUAGE), (1045, "pl"))
        self.assertEqual(string(module, IDS_LANGUAGE), (1033, "en"))
        self.assertEqual(string(exe, IDS_CAPTION), (1045, "TEKON42 — Polski"))
        self.assertEqual(string(module, IDS_CAPTION), (1033, "TEKON42 — English"))

    def test_the_module_carries_every_user_interface_resource_of_the_program(self):
        exe, module = self.exe.resources(), self.module.resources()
        for rtype in (RT_STRING, RT_MENU, RT_DIALOG):
            with self.subTest(type=rtype):
                self.assertTrue(exe.get(rtype))
                self.assertEqual(set(module.get(rtype, {})), set(exe[rtype]))
                for name in exe[rtype]:
                    self.assertEqual(set(exe[rtype][name]), {1045})
                    self.assertEqual(set(module[rtype][name]), {1033})
        self.assertEqual(set(module), {RT_STRING, RT_MENU, RT_DIALOG}, "resources only of the user interface")


if __name__ == "__main__":
    Standins.standins, Standins.committed = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
