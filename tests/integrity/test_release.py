#!/usr/bin/env python3
"""The release build in one command (make setup: scripts/setup.sh) with a throwaway CA and
certificate, its summary against the file it made, the password refused before anything is
compiled, and no _setup.exe left where the last good one was after a build that fails at any
step: configure, manifest, compile, link, signing.

Usage: test_release.py SOURCE_DIR WORK_DIR TOOLCHAIN UNSIGNED_SETUP PAYLOAD_FILES
UNSIGNED_SETUP is the test tree's _setup.exe, PAYLOAD_FILES its payload as embedded."""
import hashlib
import os
import secrets
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "static"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "cmake"))
import check_exe  # noqa: E402
import payload_rc  # noqa: E402
from test_signing import make_ca, make_pfx, run  # noqa: E402

SOURCE = WORK = TOOLCHAIN = UNSIGNED = UNSIGNED_FILES = None
PROGRAM_RC = ["setup/_setup.rc", "forms/art/art.rc", "forms/licence/licence.rc"]


def summary_of(output):
    """The summary's lines ("key: value") at the end of a build's output."""
    found = {}
    for line in output.splitlines():
        key, sep, value = line.partition(":")
        if sep and key in ("setup", "size", "version", "payload", "signed", "SHA-256"):
            found[key] = value.strip()
    return found


def figures_of(exe):
    """What the summary must say, read from the program itself: its payload is every named RCDATA
    resource but the program's own licence texts."""
    with open(exe, "rb") as f:
        data = f.read()
    rcdata = check_exe.PeFile(exe).resources()[10]
    own = set(payload_rc.program_rcdata_names([os.path.join(SOURCE, rc) for rc in PROGRAM_RC]))
    payload = [content[1045] for name, content in rcdata.items() if isinstance(name, str) and name not in own]
    version = payload_rc.split_lines(rcdata["FILE_LST"][1045])[-1]
    return {"setup": os.path.abspath(exe), "size": f"{len(data):,} bytes ({len(data) / 2**20:.1f} MiB)",
            "version": version,
            "payload": f"{len(payload):,} files, {sum(map(len, payload)):,} bytes (file.lst included)",
            "SHA-256": hashlib.sha256(data).hexdigest()}


class Release(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        cls.password = secrets.token_hex(16)
        ca_key, cls.ca = make_ca(WORK, "ca")
        cls.pfx = make_pfx(WORK, ca_key, cls.ca, cls.password)
        cls.tree = os.path.join(WORK, "build")
        cls.exe = os.path.join(cls.tree, "_setup.exe")
        # A payload of its own, to break: the committed one's files (fillers where the stand-ins go).
        cls.payload = os.path.join(WORK, "payload")
        shutil.copytree(os.path.join(SOURCE, "payload"), cls.payload)

        def one_command(password, pfx=cls.pfx, tree=cls.tree, timestamp=""):
            env = {k: v for k, v in os.environ.items() if not k.startswith(("T42_SIGN", "MAKE"))}
            env.update(PAYLOAD=cls.payload, T42_SETUP_BUILD=tree, T42_SIGN_PFX=pfx, T42_SIGN_TIMESTAMP_URL=timestamp)
            if password is not None:
                env["T42_SIGN_PASSWORD"] = password
            return run([os.path.join(SOURCE, "scripts", "setup.sh")], env=env)

        def build(env_password=None):
            env = dict(os.environ, T42_SIGN_PASSWORD=env_password or cls.password)
            return run(["cmake", "--build", cls.tree, "--target", "_setup", "-j2"], env=env)

        def configure(*options):
            return run(["cmake", "-S", SOURCE, "-B", cls.tree, *options])

        cls.results = {}
        fresh = os.path.join(WORK, "fresh")
        cls.results["wrong password, one command"] = (one_command("wrong", tree=fresh), os.path.exists(fresh))
        # The CMake path: configured with the certificate, built with a wrong password.
        done = run(["cmake", "-S", SOURCE, "-B", fresh, f"-DCMAKE_TOOLCHAIN_FILE={TOOLCHAIN}", "-DT42_TESTS=OFF",
                    f"-DPAYLOAD_DIR={cls.payload}", f"-DT42_SIGN_PFX={cls.pfx}"])
        if done.returncode:
            raise RuntimeError(f"configure failed:\n{done.stdout}")
        wrong = run(["cmake", "--build", fresh, "--target", "_setup", "-j2"],
                    env=dict(os.environ, T42_SIGN_PASSWORD="wrong"))
        objects = [name for _, _, names in os.walk(fresh) for name in names if name.endswith(".obj")]
        cls.results["wrong password, cmake"] = (wrong, objects)

        cls.signed = one_command(cls.password)
        if cls.signed.returncode:
            raise RuntimeError(f"the one command failed:\n{cls.signed.stdout[-3000:]}")
        shutil.copyfile(cls.exe, os.path.join(WORK, "_setup_release.exe"))

        def gone_after(what, step):
            """Runs the step after a good build; (its result, whether _setup.exe is left)."""
            good = one_command(cls.password)
            if good.returncode or not os.path.exists(cls.exe):
                raise RuntimeError(f"the good build before '{what}' failed:\n{good.stdout[-3000:]}")
            done = step()
            cls.results[what] = (done, os.path.exists(cls.exe))

        bad_payload = os.path.join(WORK, "bad-payload")
        os.makedirs(bad_payload)
        with open(os.path.join(bad_payload, "file.lst"), "wb") as f:
            f.write(b"missing.txt\r\n1.0\r\n")
        gone_after("configure", lambda: configure(f"-DPAYLOAD_DIR={bad_payload}"))
        manifest = os.path.join(cls.payload, "file.lst")
        with open(manifest, "rb") as f:
            good_manifest = f.read()

        def break_manifest():
            with open(manifest, "wb") as f:
                f.write(b"missing.txt\r\n" + good_manifest)
            return build()
        gone_after("manifest", break_manifest)
        with open(manifest, "wb") as f:
            f.write(good_manifest)

        def break_link():
            done = configure("-DCMAKE_EXE_LINKER_FLAGS=-Wl,--no-such-option")
            return build() if not done.returncode else done
        gone_after("link", break_link)
        configure("-DCMAKE_EXE_LINKER_FLAGS=")

        # A compile that fails stops make before the link, so only the one command can remove the
        # last good setup: it runs with a compiler flag left in the tree's cache.
        def break_compile():
            configure("-DCMAKE_CXX_FLAGS=-include no-such-header.h")
            return one_command(cls.password)
        gone_after("compile", break_compile)
        configure("-DCMAKE_CXX_FLAGS=")
        gone_after("signing", lambda: one_command(cls.password, timestamp="http://127.0.0.1:9/"))
        cls.last = one_command(cls.password)

    def test_a_wrong_password_is_refused_before_anything_is_configured_or_compiled(self):
        done, configured = self.results["wrong password, one command"]
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("T42_SIGN_PASSWORD does not open", done.stdout)
        self.assertFalse(configured, "the tree was configured")
        done, objects = self.results["wrong password, cmake"]
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("T42_SIGN_PASSWORD does not open", done.stdout)
        self.assertEqual(objects, [], "objects were compiled before the password was refused")

    def test_the_summary_is_the_file_s(self):
        summary = summary_of(self.signed.stdout)
        signed = os.path.join(WORK, "_setup_release.exe")
        figures = figures_of(signed)
        figures["setup"] = self.exe  # the copy is of the file the summary names
        for key, value in figures.items():
            self.assertEqual(summary.get(key), value, key)
        with open(os.path.join(self.payload, "file.lst"), "rb") as f:
            self.assertEqual(summary["version"], payload_rc.split_lines(f.read())[-1])
        self.assertRegex(summary["signed"], r"^by /CN=T42 throwaway signer, issued by /CN=T42 throwaway ca; ")
        self.assertIn("no timestamp", summary["signed"])

    def test_the_release_verifies_as_the_readme_says(self):
        done = run(["osslsigncode", "verify", "-CAfile", self.ca, "-in", os.path.join(WORK, "_setup_release.exe")])
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertIn("Signature verification: ok", done.stdout)

    def test_an_unsigned_setup_is_summed_up_as_unsigned(self):
        done = run([sys.executable, os.path.join(SOURCE, "cmake", "summary.py"), UNSIGNED, UNSIGNED_FILES])
        self.assertEqual(done.returncode, 0, done.stdout)
        summary = summary_of(done.stdout)
        self.assertEqual(summary.pop("signed"), "no")
        self.assertEqual(summary, figures_of(UNSIGNED))

    def test_a_failed_build_leaves_no_setup(self):
        for what, words in (("configure", "missing.txt"), ("manifest", "missing.txt"), ("link", "no-such-option"),
                            ("compile", "no-such-header.h"), ("signing", "could not sign")):
            with self.subTest(what):
                done, left = self.results[what]
                self.assertNotEqual(done.returncode, 0, done.stdout[-2000:])
                self.assertIn(words, done.stdout)
                self.assertFalse(left, f"the last good _setup.exe is still there after a failed {what}:\n"
                                       f"{done.stdout[-2000:]}")
        self.assertEqual(self.last.returncode, 0, self.last.stdout[-2000:])
        self.assertTrue(os.path.exists(self.exe), "the next good build makes it again")


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    SOURCE, WORK, TOOLCHAIN, UNSIGNED, UNSIGNED_FILES = sys.argv[1:6]
    unittest.main(argv=sys.argv[:1], verbosity=2)
