#!/usr/bin/env python3
"""Checks the built setup program from outside, reading its PE file: a GUI program that imports
only Windows' own DLLs, carrying every payload file byte for byte as an RT_RCDATA resource of
language 1045 under its resource name, the application manifest and the version information.

Usage: check_exe.py SETUP_EXE PAYLOAD_FILES
PAYLOAD_FILES is the payload as embedded: the build's folder of file.lst and the listed files,
where the stand-ins take the place of the committed fillers."""
import os
import re
import struct
import sys
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "cmake"))
import payload_rc  # noqa: E402
import sort_resources  # noqa: E402

WINDOWS_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
                "oleaut32.dll", "comctl32.dll", "comdlg32.dll", "msvcrt.dll", "shlwapi.dll", "mpr.dll",
                "version.dll"}
RT_RCDATA, RT_VERSION, RT_MANIFEST = 10, 16, 24


class PeFile(sort_resources.Image):
    """The headers and sections as the resource sorter reads them, plus imports and resources."""

    def __init__(self, path):
        with open(path, "rb") as f:
            super().__init__(bytearray(f.read()))

    def cstring(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def import_descriptors(self):
        """(DLL name, lookup table rva) of each DLL in the import table, in file order."""
        rva, _ = self.directories[1]
        at = self.offset(rva)
        while True:
            entry = struct.unpack_from("<IIIII", self.data, at)
            if entry == (0, 0, 0, 0, 0):
                return
            # Without the lookup table (OriginalFirstThunk), the address table holds the names.
            yield self.cstring(entry[3]), entry[0] or entry[4]
            at += 20

    def imports(self):
        return [dll for dll, _ in self.import_descriptors()]

    def imported_functions(self):
        """(DLL, function) for each imported function; "#<ordinal>" for one imported by number."""
        ordinal_flag = 0x80000000 if self.machine == 0x14C else 1 << 63
        width = 4 if self.machine == 0x14C else 8
        functions = []
        for dll, table in self.import_descriptors():
            at = self.offset(table)
            while True:
                thunk = int.from_bytes(self.data[at:at + width], "little")
                if thunk == 0:
                    break
                if thunk & ordinal_flag:
                    functions.append((dll, f"#{thunk & 0xFFFF}"))
                else:
                    functions.append((dll, self.cstring(thunk + 2)))  # after the 16-bit hint
                at += width
        return functions

    def _resource_entries(self, table):
        """(name, target) of each entry of a resource directory table; names are str for named
        entries, int for ids."""
        base = self.offset(self.directories[2][0])
        named, ids = struct.unpack_from("<HH", self.data, base + table + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", self.data, base + table + 16 + 8 * i)
            if name & 0x80000000:
                at = base + (name & 0x7FFFFFFF)
                length = struct.unpack_from("<H", self.data, at)[0]
                name = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            yield name, target

    def data_entries(self):
        """{type: {name: {language: file offset of the resource's data entry}}}: its RVA, size,
        code page and a reserved word."""
        base = self.offset(self.directories[2][0])
        result = {}
        for rtype, type_dir in self._resource_entries(0):
            for name, name_dir in self._resource_entries(type_dir & 0x7FFFFFFF):
                for lang, leaf in self._resource_entries(name_dir & 0x7FFFFFFF):
                    result.setdefault(rtype, {}).setdefault(name, {})[lang] = base + leaf
        return result

    def resource_extents(self):
        """{type: {name: {language: (file offset, size)}}}, as data_entries."""
        result = {}
        for rtype, names in self.data_entries().items():
            for name, langs in names.items():
                for lang, entry in langs.items():
                    rva, size = struct.unpack_from("<II", self.data, entry)
                    result.setdefault(rtype, {}).setdefault(name, {})[lang] = (self.offset(rva), size)
        return result

    def resources(self):
        """{type: {name: {language: bytes}}}, as resource_extents."""
        return {rtype: {name: {lang: bytes(self.data[at:at + size]) for lang, (at, size) in langs.items()}
                        for name, langs in names.items()}
                for rtype, names in self.resource_extents().items()}

    def id_entry_offset(self, rtype, number):
        """File offset of the directory entry that gives resource number `number` of type rtype
        (its first four bytes are the number)."""
        base = self.offset(self.directories[2][0])

        def find(table, wanted):
            named, ids = struct.unpack_from("<HH", self.data, base + table + 12)
            for i in range(named, named + ids):
                at = base + table + 16 + 8 * i
                entry_id, target = struct.unpack_from("<II", self.data, at)
                if entry_id == wanted:
                    return at, target & 0x7FFFFFFF
            raise KeyError(wanted)

        return find(find(0, rtype)[1], number)[0]


class SetupExe(unittest.TestCase):
    exe = None
    payload = None

    @classmethod
    def setUpClass(cls):
        cls.pe = PeFile(cls.exe)
        cls.res = cls.pe.resources()

    def test_is_a_gui_program_that_imports_only_windows_dlls(self):
        self.assertEqual(self.pe.subsystem, 2, "GUI subsystem")
        imports = {name.lower() for name in self.pe.imports()}
        self.assertTrue(imports, "imports something")
        self.assertLessEqual(imports, WINDOWS_DLLS, f"imports beyond Windows: {imports - WINDOWS_DLLS}")

    def test_sections_start_on_a_page_in_the_file_as_in_memory(self):
        # Wine maps a section from the file only where its file offset lies on a page; elsewhere
        # it reads the section, payload and all, into fresh memory at every start.
        pe = struct.unpack_from("<I", self.pe.data, 0x3C)[0]
        section_alignment, file_alignment = struct.unpack_from("<II", self.pe.data, pe + 24 + 32)
        self.assertEqual((section_alignment, file_alignment), (4096, 4096), "section and file alignment")
        for vaddr, _, raddr in self.pe.sections:
            with self.subTest(section=hex(vaddr)):
                self.assertEqual(raddr % 4096, 0, "file offset on a page")
                self.assertEqual(raddr % 4096, vaddr % 4096)

    def test_carries_every_payload_file_byte_for_byte(self):
        _, _, ordered = payload_rc.read_payload(self.payload)
        rcdata = self.res[RT_RCDATA]
        for name, path, _ in ordered:
            with self.subTest(resource=name):
                self.assertIn(name, rcdata)
                self.assertEqual(set(rcdata[name]), {1045}, "language 1045")
                with open(path, "rb") as f:
                    self.assertEqual(rcdata[name][1045], f.read())
        self.assertIn("FILE_LST", rcdata)

    def test_checksum_table_fits_the_manifest_and_every_listed_resource(self):
        rcdata = self.res[RT_RCDATA]
        table = payload_rc.parse_checksum_table(rcdata[payload_rc.CHECKSUMS][1045])
        manifest = rcdata["FILE_LST"][1045]
        lines = payload_rc.split_lines(manifest)
        contents = [manifest] + [rcdata[payload_rc.resource_name(line)][1045] for line in lines[:-1]]
        self.assertEqual(table, [(len(c), zlib.crc32(c)) for c in contents])

    def test_named_resources_are_in_the_loaders_search_order(self):
        # The loader's binary search compares names in upper case; any other order loses some.
        for rtype, names in self.res.items():
            named = [n for n in names if isinstance(n, str)]
            with self.subTest(type=rtype):
                self.assertEqual(named, sorted(named, key=sort_resources.upper_key))

    def test_has_the_application_manifest(self):
        manifest = self.res[RT_MANIFEST][1]
        text = next(iter(manifest.values())).decode("utf-8")
        self.assertIn('level="requireAdministrator"', text)
        self.assertRegex(text, r"<dpiAware[^>]*>true</dpiAware>")
        self.assertRegex(text, r'<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">'
                               r"true</longPathAware>")
        self.assertIn('name="Microsoft.Windows.Common-Controls" version="6.0.0.0"', text)
        self.assertEqual(len(re.findall(r"<supportedOS ", text)), 4, "Windows 7, 8, 8.1 and 10")

    def test_version_information_names_the_payload_version(self):
        with open(os.path.join(self.payload, "file.lst"), "rb") as f:
            version = payload_rc.split_lines(f.read())[-1]
        info = next(iter(self.res[RT_VERSION][1].values()))
        expected = "ProductVersion\0".encode("utf-16-le")
        self.assertIn(expected, info)
        tail = info[info.index(expected) + len(expected):]
        self.assertIn(version.encode("utf-16-le"), tail[:64])


if __name__ == "__main__":
    SetupExe.exe, SetupExe.payload = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
