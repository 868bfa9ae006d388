#!/usr/bin/env python3
"""The one command (make setup) ships exactly what the payload folder holds, and takes its paths
as data:

- a payload replaced by an unpacked archive of the next version, its files dated before the last
  build, and a changed file of the same size copied with "cp -p": the setup holds the new files;
- the summary refuses a setup that does not hold what the folder holds, and so does the one
  command, which removes it;
- PAYLOAD, T42_SETUP_BUILD and T42_SIGN_PFX (and the password) holding a space, '`', '$', '"',
  "'" or ';', each given to make on its command line: each reaches the build unchanged.

Usage: test_release_content.py SOURCE_DIR WORK_DIR"""
import os
import secrets
import shutil
import subprocess
import sys
import tarfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "static"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "cmake"))
import check_exe  # noqa: E402
import payload_rc  # noqa: E402
import test_release  # noqa: E402
from test_release import environment, figures_of, setup_sh, summary_of  # noqa: E402
from test_signing import make_ca, make_pfx, run  # noqa: E402

SOURCE = WORK = None
OLD = 1577836800  # 1 Jan 2020: before any build here


def embedded(exe):
    """{manifest line: bytes} of the payload a setup holds, file.lst included."""
    rcdata = check_exe.PeFile(exe).resources()[10]
    manifest = rcdata["FILE_LST"][1045]
    lines = payload_rc.split_lines(manifest)[:-1]
    return {"file.lst": manifest, **{line: rcdata[payload_rc.resource_name(line)][1045] for line in lines}}


def in_folder(folder):
    """{manifest line: bytes} of what a payload folder holds."""
    with open(os.path.join(folder, "file.lst"), "rb") as f:
        manifest = f.read()
    found = {"file.lst": manifest}
    for line in payload_rc.split_lines(manifest)[:-1]:
        with open(os.path.join(folder, *line.split("\\")), "rb") as f:
            found[line] = f.read()
    return found


def changed(data):
    """Other bytes of the same size."""
    return bytes(b ^ 0x5A for b in data)


def set_version(folder, version):
    path = os.path.join(folder, "file.lst")
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[-2] = version.encode()
    with open(path, "wb") as f:
        f.write(b"\r\n".join(lines))


class ByContent(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = os.path.join(WORK, "content")
        os.makedirs(cls.work)
        cls.payload = os.path.join(cls.work, "payload")
        shutil.copytree(os.path.join(SOURCE, "payload"), cls.payload)
        cls.tree = os.path.join(cls.work, "tree")
        cls.exe = os.path.join(cls.tree, "_setup.exe")

        def one_command():
            return setup_sh(PAYLOAD=cls.payload, T42_SETUP_BUILD=cls.tree)

        def keep(name):
            """A copy of the setup just built, for the tests (none where the build failed)."""
            if os.path.exists(cls.exe):
                shutil.copyfile(cls.exe, os.path.join(cls.work, name))

        cls.first = one_command()
        if cls.first.returncode:
            raise RuntimeError(f"the first build failed:\n{cls.first.stdout[-3000:]}")

        # 1.00.035 from the vendor's archive: kp6.dfc changed, every file dated 2020.
        staged = os.path.join(cls.work, "staged")
        shutil.copytree(cls.payload, staged)
        set_version(staged, "1.00.035")
        kp6 = os.path.join(staged, "kp6.dfc")
        with open(kp6, "rb") as f:
            data = f.read()
        with open(kp6, "wb") as f:
            f.write(changed(data))
        for folder, dirs, names in os.walk(staged):
            for name in names + dirs:
                os.utime(os.path.join(folder, name), (OLD, OLD))
        archive = os.path.join(cls.work, "1.00.035.tar")
        with tarfile.open(archive, "w") as tar:
            tar.add(staged, arcname=".")
        shutil.rmtree(cls.payload)
        os.makedirs(cls.payload)
        with tarfile.open(archive) as tar:
            tar.extractall(cls.payload)
        cls.archive = (one_command(), in_folder(cls.payload))
        keep("_setup_1.00.035.exe")

        # "cp -p" of a changed file of the same size, dated 2020.
        kp5 = os.path.join(staged, "kp5.dfc")
        with open(kp5, "rb") as f:
            data = f.read()
        with open(kp5, "wb") as f:
            f.write(changed(data))
        os.utime(kp5, (OLD, OLD))
        subprocess.run(["cp", "-p", kp5, os.path.join(cls.payload, "kp5.dfc")], check=True)
        cls.copied = (one_command(), in_folder(cls.payload))
        keep("_setup_cp.exe")

        # The summary of the setup before, against the folder now.
        cls.stale = run([sys.executable, os.path.join(SOURCE, "cmake", "summary.py"),
                         os.path.join(cls.work, "_setup_1.00.035.exe"), os.path.join(cls.tree, "payload", "files")])

        # A file that changes while the build runs: its content is another at every reading.
        with open(os.path.join(cls.payload, "file.lst"), "rb") as f:
            manifest = f.read()
        with open(os.path.join(cls.payload, "file.lst"), "wb") as f:
            f.write(b"uptime.txt\r\n" + manifest)
        os.symlink("/proc/uptime", os.path.join(cls.payload, "uptime.txt"))
        cls.moving = one_command()

    def test_an_archive_of_older_files_is_embedded_whole(self):
        done, folder = self.archive
        self.assertEqual(done.returncode, 0, done.stdout[-3000:])
        self.assertEqual(summary_of(done.stdout)["version"], "1.00.035")
        held = embedded(os.path.join(self.work, "_setup_1.00.035.exe"))
        self.assertEqual(held.keys(), folder.keys())
        for line in folder:
            with self.subTest(line):
                self.assertTrue(held[line] == folder[line], f"{line} is not the folder's")

    def test_a_changed_file_of_the_same_size_copied_with_its_date_is_embedded(self):
        done, folder = self.copied
        self.assertEqual(done.returncode, 0, done.stdout[-3000:])
        held = embedded(os.path.join(self.work, "_setup_cp.exe"))
        self.assertTrue(held["kp5.dfc"] == folder["kp5.dfc"], "kp5.dfc is the one before the copy")
        self.assertEqual(held, folder)

    def test_the_summary_refuses_a_setup_that_holds_other_files_than_the_folder(self):
        done = self.stale
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("does not hold what", done.stdout)
        self.assertIn("kp5.dfc: the setup holds", done.stdout)
        self.assertNotIn("kp6.dfc", done.stdout, "only what differs is named")

    def test_the_one_command_fails_and_removes_a_setup_that_holds_other_files(self):
        done = self.moving
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("uptime.txt: the setup holds", done.stdout)
        self.assertFalse(os.path.exists(self.exe), "the setup is left")
        self.assertNotIn("SHA-256:", done.stdout, "no summary of it")


# Each character, in a name that its reading by make or the shell would change.
NAMES = {"space": "a b", "backquote": "a`echo x`b", "dollar": "a$HOME$(echo x)$$b", "double quote": 'a"b',
         "single quote": "a'b", "semicolon": "a;b"}


class PathsAreData(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = os.path.join(WORK, "paths")
        os.makedirs(cls.work)
        # The password too reaches the signing as given, through make.
        cls.password = "pw `echo x` $(echo y) $$z \"q\" 'r';s " + secrets.token_hex(8)
        ca_key, ca = make_ca(cls.work, "ca")
        pfx = make_pfx(cls.work, ca_key, ca, cls.password)
        cls.results = {}
        for number, (what, name) in enumerate(NAMES.items()):
            payload = os.path.join(cls.work, f"payload {name}")
            shutil.copytree(os.path.join(SOURCE, "payload"), payload)
            set_version(payload, f"1.00.{number}")  # the summary's version names the folder it read
            certificate = os.path.join(cls.work, f"certificate {name}.pfx")
            shutil.copyfile(pfx, certificate)
            tree = os.path.join(cls.work, f"tree {name}")
            done = run(["make", "-C", SOURCE, "setup", f"PAYLOAD={payload}", f"T42_SETUP_BUILD={tree}",
                        f"T42_SIGN_PFX={certificate}"], env=environment(T42_SIGN_PASSWORD=cls.password))
            cls.results[what] = (done, payload, tree, certificate, f"1.00.{number}")

    def test_each_character_reaches_the_build_unchanged(self):
        for what in NAMES:
            with self.subTest(what):
                done, payload, tree, certificate, version = self.results[what]
                self.assertEqual(done.returncode, 0, done.stdout[-3000:])
                self.assertIn(f"setup: configuring {tree} for the payload in {payload}, signed with {certificate}",
                              done.stdout)
                exe = os.path.join(tree, "_setup.exe")
                summary = summary_of(done.stdout)
                self.assertEqual(summary["setup"], exe)
                self.assertTrue(os.path.isfile(exe), "the setup is where the path names it")
                self.assertEqual(summary["version"], version)
                self.assertRegex(summary["signed"], r"^by /CN=T42 throwaway signer, issued by /CN=T42 throwaway ca; ")
                figures = figures_of(exe)
                for key in ("size", "payload", "SHA-256"):
                    self.assertEqual(summary[key], figures[key], key)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    SOURCE, WORK = sys.argv[1:3]
    test_release.SOURCE = SOURCE
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    unittest.main(argv=sys.argv[:1], verbosity=2)
