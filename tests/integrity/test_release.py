#!/usr/bin/env python3
"""The release build in one command (make setup: scripts/setup.sh) with a throwaway CA and
certificate, its summary against the file it made (and the README's example against what the
sample gives), what the signing refuses before anything is compiled (a wrong password, a
certificate Windows would not accept, a .pfx without its key, no signing time), a timestamp server
that answers and one that never does, and no _setup.exe left under any name after a build that
fails at any step (configure, manifest, compile, link, signing) or is interrupted; a tree made
with the 64-bit toolchain built as the 32-bit program that ships.

Usage: test_release.py SOURCE_DIR WORK_DIR TOOLCHAIN UNSIGNED_SETUP PAYLOAD_FILES
UNSIGNED_SETUP is the test tree's _setup.exe, PAYLOAD_FILES its payload as embedded."""
import hashlib
import os
import re
import secrets
import shutil
import signal
import struct
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "static"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "cmake"))
import check_exe  # noqa: E402
import payload_rc  # noqa: E402
import timestamp_servers  # noqa: E402
from test_signing import make_ca, make_pfx, run  # noqa: E402

SOURCE = WORK = TOOLCHAIN = UNSIGNED = UNSIGNED_FILES = None
PROGRAM_RC = ["setup/_setup.rc", "forms/art/art.rc", "forms/licence/licence.rc"]
SUMMARY_KEYS = ("setup", "machine", "size", "version", "payload", "target", "sample", "signed", "SHA-256")
# The settings of the one command: none is taken from the environment the tests run in.
SETTINGS = ("PAYLOAD", "T42_SETUP_BUILD", "T42_SIGN_PFX", "T42_SIGN_TIMESTAMP_URL", "T42_SIGN_PASSWORD",
            "SOURCE_DATE_EPOCH")


def summary_lines(output):
    """The summary's lines at the end of a build's output: "key:", in a column of 9, and the value."""
    return [line for line in output.splitlines()
            if any(line.startswith(f"{key + ':':9} ") and line[10:11] != " " for key in SUMMARY_KEYS)]


def summary_of(output):
    """The summary's lines as {key: value}."""
    return {line.partition(":")[0]: line[10:] for line in summary_lines(output)}


def environment(**settings):
    """The environment of a run of the one command with these settings, and no others."""
    env = {k: v for k, v in os.environ.items() if k not in SETTINGS and not k.startswith("MAKE")}
    env.update({k: v for k, v in settings.items() if v is not None})
    return env


def setup_sh(source=None, **settings):
    """scripts/setup.sh of source (SOURCE) with these settings."""
    return run([os.path.join(source or SOURCE, "scripts", "setup.sh")], env=environment(**settings))


def setups_in(tree):
    """Every file of the tree that is a setup program, or one set aside or half signed: _setup.exe
    under any name (its link map, _setup.exe.map, is no program)."""
    return sorted(os.path.join(folder, name) for folder, _, names in os.walk(tree) for name in names
                  if name.startswith("_setup.exe") and not name.endswith(".map"))


def machine_of(exe):
    with open(exe, "rb") as f:
        data = f.read(4096)
    return struct.unpack_from("<H", data, struct.unpack_from("<I", data, 0x3C)[0] + 4)[0]


def figures_of(exe):
    """What the summary must say, read from the program itself: its payload is every named RCDATA
    resource but the program's own licence texts."""
    with open(exe, "rb") as f:
        data = f.read()
    rcdata = check_exe.PeFile(exe).resources()[10]
    own = set(payload_rc.program_rcdata_names([os.path.join(SOURCE, rc) for rc in PROGRAM_RC]))
    payload = [content[1045] for name, content in rcdata.items() if isinstance(name, str) and name not in own]
    lines = payload_rc.split_lines(rcdata["FILE_LST"][1045])
    room, longest = payload_rc.longest_target(lines[:-1])
    return {"setup": os.path.abspath(exe), "machine": "i386 (PE32, the 32-bit Windows program)",
            "size": f"{len(data):,} bytes ({len(data) / 2**20:.1f} MiB)", "version": lines[-1],
            "payload": f"{len(payload):,} files, {sum(map(len, payload)):,} bytes (file.lst included)",
            "target": f"at most {room} characters (line '{longest}'; the default"
                      f" C:\\Program Files (x86)\\Vemar\\Tekon42 has 36)",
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
            return setup_sh(PAYLOAD=cls.payload, T42_SETUP_BUILD=tree, T42_SIGN_PFX=pfx,
                            T42_SIGN_TIMESTAMP_URL=timestamp, T42_SIGN_PASSWORD=password)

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
            """Runs the step after a good build; (its result, the setups left in the tree)."""
            good = one_command(cls.password)
            if good.returncode or not os.path.exists(cls.exe):
                raise RuntimeError(f"the good build before '{what}' failed:\n{good.stdout[-3000:]}")
            done = step()
            cls.results[what] = (done, setups_in(cls.tree))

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

        # Timestamp servers: one that answers (an RFC 3161 server of a throwaway TSA certificate),
        # one that takes the connection and never answers.
        tsa = os.path.join(WORK, "tsa")
        os.makedirs(tsa)
        timestamp_servers.make_tsa(tsa, ca_key, cls.ca)
        cls.tsa_ca = os.path.join(tsa, "tsa.chain")
        servers = [timestamp_servers.start(kind, tsa) for kind in ("answering", "silent")]
        try:
            (answering, _), (cls.silent, _) = servers
            cls.timestamped = one_command(cls.password, timestamp=answering)
            if cls.timestamped.returncode == 0:
                shutil.copyfile(cls.exe, os.path.join(WORK, "_setup_timestamped.exe"))
            started = time.monotonic()
            gone_after("silent timestamp server", lambda: one_command(cls.password, timestamp=cls.silent))
            cls.silent_wait = time.monotonic() - started
        finally:
            for _, process in servers:
                process.kill()
                process.wait()
        cls.last = one_command(cls.password)

        # The sample: the committed payload/, without PAYLOAD.
        cls.sample_tree = os.path.join(WORK, "sample")
        cls.sample = setup_sh(T42_SETUP_BUILD=cls.sample_tree)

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
        self.assertNotIn("sample", summary, "a payload other than the committed one is no sample")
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
        self.assertIn("stand-ins", summary.pop("sample"), "the test tree's setup carries the sample")
        self.assertEqual(summary, figures_of(UNSIGNED))

    def test_a_failed_build_leaves_no_setup(self):
        for what, words in (("configure", "missing.txt"), ("manifest", "missing.txt"), ("link", "no-such-option"),
                            ("compile", "no-such-header.h"), ("signing", "could not sign")):
            with self.subTest(what):
                done, left = self.results[what]
                self.assertNotEqual(done.returncode, 0, done.stdout[-2000:])
                self.assertIn(words, done.stdout)
                self.assertEqual(left, [], f"an earlier setup is still there after a failed {what}:\n"
                                           f"{done.stdout[-2000:]}")
        self.assertEqual(self.last.returncode, 0, self.last.stdout[-2000:])
        self.assertTrue(os.path.exists(self.exe), "the next good build makes it again")

    def test_a_timestamp_server_that_answers_timestamps_the_release(self):
        done = self.timestamped
        self.assertEqual(done.returncode, 0, done.stdout[-3000:])
        self.assertRegex(summary_of(done.stdout)["signed"], r"^by /CN=T42 throwaway signer, .*; timestamped$")
        verified = run(["osslsigncode", "verify", "-CAfile", self.ca, "-TSA-CAfile", self.tsa_ca, "-in",
                        os.path.join(WORK, "_setup_timestamped.exe")])
        self.assertEqual(verified.returncode, 0, verified.stdout)
        self.assertIn("Timestamp Server Signature verification: ok", verified.stdout)
        self.assertIn("Signature verification: ok", verified.stdout)

    def test_a_timestamp_server_that_never_answers_is_given_30_seconds(self):
        done, left = self.results["silent timestamp server"]
        self.assertNotEqual(done.returncode, 0)
        self.assertIn(f"the timestamp server {self.silent} gave no answer in 30 s", done.stdout)
        self.assertEqual(left, [], "no unsigned setup is left")
        self.assertLess(self.silent_wait, 30 + 60, "the wait is bounded (the rest is the link)")

    def test_the_readme_s_example_summary_is_what_the_sample_gives(self):
        done = self.sample
        self.assertEqual(done.returncode, 0, done.stdout[-3000:])
        self.assertIn("setup: no PAYLOAD: building the committed sample payload/, whose tekon42.exe and tekon42.e"
                      " are the stand-ins built from standin/", done.stdout)
        given = summary_lines(done.stdout)
        self.assertEqual(given[0], f"setup:    {os.path.join(self.sample_tree, '_setup.exe')}")
        with open(os.path.join(SOURCE, "README.md")) as f:
            readme = f.read()
        example = re.search(r"\n```\n(setup: .*?)\n```\n", readme, re.S).group(1).splitlines()
        self.assertEqual(example[0], "setup:    /home/me/t42/build/setup/_setup.exe")
        self.assertEqual(example[1:], given[1:], "the README's example summary (Building a release) is not what"
                                                 " make setup gives for the sample; it gives:\n" + "\n".join(given))
        self.assertIn("sample", summary_of(done.stdout))
        self.assertNotIn("sample", summary_of(self.last.stdout), "a release's summary says no sample")


class Certificates(unittest.TestCase):
    """What the one command refuses about the signing before it configures anything, each with
    what to do: a certificate Windows does not accept (expired, not yet valid, not for code
    signing), a .pfx without its key, and no signing time (a source export without .git)."""

    @classmethod
    def setUpClass(cls):
        cls.work = os.path.join(WORK, "certificates")
        os.makedirs(cls.work)
        cls.password = secrets.token_hex(16)
        ca_key, ca = make_ca(cls.work, "ca")
        key = os.path.join(cls.work, "signer.key")
        csr = os.path.join(cls.work, "signer.csr")
        run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj",
             "/CN=T42 throwaway signer"])
        env = dict(os.environ, T42_TEST_PFX_PASSWORD=cls.password)

        def pfx(name, extensions, *validity, with_key=True):
            ext, pem, out = (os.path.join(cls.work, f"{name}.{e}") for e in ("ext", "pem", "pfx"))
            with open(ext, "w") as f:
                f.write(extensions)
            if validity and validity[0] == "ca":  # openssl ca sets any start date
                done = run(["openssl", "ca", "-batch", "-config", cls.ca_config(ca_key, ca), "-in", csr, "-out", pem,
                            "-extfile", ext, "-startdate", validity[1], "-enddate", validity[2], "-notext"])
            else:
                done = run(["openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
                            "-out", pem, "-extfile", ext, "-days", validity[0] if validity else "2"])
            if done.returncode:
                raise RuntimeError(done.stdout)
            export = ["openssl", "pkcs12", "-export", "-in", pem, "-out", out, "-passout", "env:T42_TEST_PFX_PASSWORD"]
            export += ["-inkey", key] if with_key else ["-nokeys"]
            done = run(export, env=env)
            if done.returncode:
                raise RuntimeError(done.stdout)
            return out

        code_signing = "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n"
        cls.pfx = {
            "expired": pfx("expired", code_signing, "-1"),
            "not yet valid": pfx("later", code_signing, "ca", "20991231000000Z", "21000101000000Z"),
            "for web servers": pfx("web", code_signing.replace("codeSigning", "serverAuth")),
            "without the code-signing use": pfx("noeku", "basicConstraints=CA:FALSE\n"),
            "without its key": pfx("nokey", code_signing, with_key=False),
            "good": pfx("good", code_signing),
        }
        cls.results = {}
        for what, path in cls.pfx.items():
            if what != "good":
                tree = os.path.join(cls.work, f"tree {what}")
                cls.results[what] = (setup_sh(PAYLOAD=os.path.join(SOURCE, "payload"), T42_SETUP_BUILD=tree,
                                              T42_SIGN_PFX=path, T42_SIGN_PASSWORD=cls.password), tree)
        # A source tree without .git (an export of the sources), inside another checkout: its
        # commit is no signing time of the export's.
        checkout = os.path.join(cls.work, "checkout")
        os.makedirs(checkout)
        with open(os.path.join(checkout, "other.txt"), "w") as f:
            f.write("another project\n")
        for command in (["init", "-q"], ["add", "other.txt"],
                        ["-c", "user.name=T42", "-c", "user.email=t42@localhost", "commit", "-q", "-m", "other"]):
            done = run(["git", "-C", checkout, *command])
            if done.returncode:
                raise RuntimeError(done.stdout)
        export = os.path.join(checkout, "export")
        listed = run(["git", "-C", SOURCE, "ls-files", "-co", "--exclude-standard", "-z"])
        for name in listed.stdout.split("\0"):
            if name and os.path.isfile(os.path.join(SOURCE, name)):
                os.makedirs(os.path.dirname(os.path.join(export, name)), exist_ok=True)
                shutil.copy2(os.path.join(SOURCE, name), os.path.join(export, name))
        tree = os.path.join(cls.work, "tree export")
        cls.results["no signing time"] = (setup_sh(export, T42_SETUP_BUILD=tree, T42_SIGN_PFX=cls.pfx["good"],
                                                   T42_SIGN_PASSWORD=cls.password), tree)
        # The same through CMake: its first build step refuses, before anything is compiled.
        hand = os.path.join(cls.work, "hand export")
        done = run(["cmake", "-S", export, "-B", hand, f"-DCMAKE_TOOLCHAIN_FILE={TOOLCHAIN}", "-DT42_TESTS=OFF",
                    f"-DT42_SIGN_PFX={cls.pfx['good']}"])
        if done.returncode:
            raise RuntimeError(done.stdout)
        built = run(["cmake", "--build", hand, "--target", "_setup", "-j2"],
                    env=environment(T42_SIGN_PASSWORD=cls.password))
        cls.hand = (built, [name for _, _, names in os.walk(hand) for name in names if name.endswith(".obj")])
        cls.good = setup_sh(export, T42_SETUP_BUILD=os.path.join(cls.work, "tree export signed"),
                            T42_SIGN_PFX=cls.pfx["good"],
                            T42_SIGN_PASSWORD=cls.password, SOURCE_DATE_EPOCH="1767225600")

    @classmethod
    def ca_config(cls, ca_key, ca):
        folder = os.path.join(cls.work, "ca-db")
        os.makedirs(folder, exist_ok=True)
        open(os.path.join(folder, "index.txt"), "w").close()
        with open(os.path.join(folder, "serial"), "w") as f:
            f.write("1000\n")
        config = os.path.join(folder, "ca.cnf")
        with open(config, "w") as f:
            f.write(f"[ ca ]\ndefault_ca = t42\n[ t42 ]\ndatabase = {folder}/index.txt\nserial = {folder}/serial\n"
                    f"new_certs_dir = {folder}\ncertificate = {ca}\nprivate_key = {ca_key}\ndefault_md = sha256\n"
                    "policy = any\n[ any ]\ncommonName = supplied\n")
        return config

    def test_each_is_refused_before_anything_is_configured(self):
        for what, words in (("expired", ["expired on", "renew it"]),
                            ("not yet valid", ["valid only from Dec 31 00:00:00 2099 GMT"]),
                            ("for web servers", ["not made for code signing", "TLS Web Server Authentication"]),
                            ("without the code-signing use", ["not made for code signing", "usage: none"]),
                            ("without its key", ["holds no private key"]),
                            ("no signing time", ["no signing time: set SOURCE_DATE_EPOCH", "no git checkout"])):
            with self.subTest(what):
                done, tree = self.results[what]
                self.assertNotEqual(done.returncode, 0, done.stdout[-2000:])
                for word in words:
                    self.assertIn(word, done.stdout)
                self.assertNotIn("setup: configuring", done.stdout)
                self.assertFalse(os.path.exists(os.path.join(tree, "CMakeCache.txt")), "the tree was configured")

    def test_the_cmake_build_refuses_a_missing_signing_time_before_compiling(self):
        done, objects = self.hand
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("no signing time: set SOURCE_DATE_EPOCH", done.stdout)
        self.assertEqual(objects, [], "objects were compiled before the signing time was found missing")

    def test_with_source_date_epoch_the_export_signs(self):
        self.assertEqual(self.good.returncode, 0, self.good.stdout[-3000:])
        self.assertIn("signing time Jan  1 00:00:00 2026 GMT", summary_of(self.good.stdout)["signed"])


class ShippedKind(unittest.TestCase):
    """A tree first made with the 64-bit toolchain: its program is refused by the summary, an
    interrupted one command leaves no setup of it, and the next is the 32-bit (i386) program."""

    @classmethod
    def setUpClass(cls):
        cls.tree = os.path.join(WORK, "tree x64")
        cls.exe = os.path.join(cls.tree, "_setup.exe")
        x64 = os.path.join(SOURCE, "cmake", "toolchain-x86_64-mingw.cmake")
        for command in (["cmake", "-S", SOURCE, "-B", cls.tree, f"-DCMAKE_TOOLCHAIN_FILE={x64}", "-DT42_TESTS=OFF"],
                        ["cmake", "--build", cls.tree, "--target", "_setup", "-j4"]):
            done = run(command)
            if done.returncode:
                raise RuntimeError(done.stdout[-3000:])
        cls.x64_machine = machine_of(cls.exe)
        cls.x64_summary = run([sys.executable, os.path.join(SOURCE, "cmake", "summary.py"), cls.exe,
                               os.path.join(cls.tree, "payload", "files")])
        # Interrupted as Ctrl-C does, while it compiles: the whole process group.
        process = subprocess.Popen([os.path.join(SOURCE, "scripts", "setup.sh")],
                                   env=environment(T42_SETUP_BUILD=cls.tree), stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, start_new_session=True)
        output = []
        for line in process.stdout:
            output.append(line)
            if "Building CXX object" in line:
                os.killpg(process.pid, signal.SIGINT)
                break
        output.append(process.stdout.read())
        cls.interrupted = (process.wait(), "".join(output), setups_in(cls.tree))
        cls.rebuilt = setup_sh(T42_SETUP_BUILD=cls.tree)

    def test_the_summary_refuses_a_64_bit_program(self):
        self.assertEqual(self.x64_machine, 0x8664, "the tree's program was made 64-bit")
        done = self.x64_summary
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("is a program for x86-64, not the 32-bit (i386, PE32) program that ships", done.stdout)

    def test_an_interrupted_build_leaves_no_setup(self):
        code, output, left = self.interrupted
        self.assertIn("Building CXX object", output, "interrupted while it compiled")
        self.assertNotEqual(code, 0)
        self.assertEqual(left, [], f"a setup is left after the interruption:\n{output[-2000:]}")
        self.assertIn("was configured with " + os.path.join(SOURCE, "cmake", "toolchain-x86_64-mingw.cmake"), output)
        self.assertIn("configuring it afresh with " + os.path.join(SOURCE, "cmake", "toolchain-i686-mingw.cmake"),
                      output)

    def test_the_one_command_builds_the_32_bit_program_in_that_tree(self):
        done = self.rebuilt
        self.assertEqual(done.returncode, 0, done.stdout[-3000:])
        self.assertEqual(machine_of(self.exe), 0x14C, "i386")
        self.assertEqual(summary_of(done.stdout)["machine"], "i386 (PE32, the 32-bit Windows program)")


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    SOURCE, WORK, TOOLCHAIN, UNSIGNED, UNSIGNED_FILES = sys.argv[1:6]
    unittest.main(argv=sys.argv[:1], verbosity=2)
