#!/usr/bin/env python3
"""Release signing through the build's own path (T42_SIGN_PFX, cmake/sign.sh): a throwaway CA and
code-signing certificate made here with openssl, a build of _setup.exe configured to sign with
it, and what must hold of the result and of the build that made it.

Usage: test_signing.py SOURCE_DIR WORK_DIR TOOLCHAIN UNSIGNED_SETUP
UNSIGNED_SETUP is the unsigned _setup.exe of the same sources (the test tree's). Leaves
WORK_DIR/_setup_signed.exe for the Wine test that installs with it (signed.<prefix>)."""
import os
import secrets
import shutil
import subprocess
import sys
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "static"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "cmake"))
import check_exe  # noqa: E402
import payload_rc  # noqa: E402

SOURCE = WORK = TOOLCHAIN = UNSIGNED = None
UNREACHABLE_TSA = "http://127.0.0.1:9/"  # the discard port: no timestamp server answers there


def run(command, env=None, log=None):
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if log:
        with open(log, "a") as f:
            f.write(f"$ {' '.join(command)}\n{done.stdout}\n")
    return done


def openssl(*arguments, env=None):
    done = run(["openssl", *arguments], env=env)
    if done.returncode:
        raise RuntimeError(f"openssl {arguments[0]} failed:\n{done.stdout}")


def make_ca(folder, name):
    """A CA certificate and key, valid for two days."""
    key, pem = os.path.join(folder, f"{name}.key"), os.path.join(folder, f"{name}.pem")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", pem, "-days", "2",
            "-subj", f"/CN=T42 throwaway {name}", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return key, pem


def make_pfx(folder, ca_key, ca_pem, password, name="signer"):
    """A code-signing certificate issued by the CA, with its key, in a PKCS#12 file (NAME.pfx)."""
    key, csr, pem = (os.path.join(folder, f"{name}.{ext}") for ext in ("key", "csr", "pem"))
    extensions = os.path.join(folder, "signer.ext")
    with open(extensions, "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=T42 throwaway signer")
    openssl("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial", "-out", pem,
            "-days", "2", "-extfile", extensions)
    pfx = os.path.join(folder, f"{name}.pfx")
    # The password reaches openssl through its environment, never its command line.
    openssl("pkcs12", "-export", "-inkey", key, "-in", pem, "-certfile", ca_pem, "-out", pfx,
            "-passout", "env:T42_TEST_PFX_PASSWORD", env=dict(os.environ, T42_TEST_PFX_PASSWORD=password))
    return pfx


def write_recorder(folder, real):
    """osslsigncode as the build starts it, recording its command line and environment first:
    what any process list would have shown of it."""
    record = os.path.join(folder, "osslsigncode-calls.txt")
    recorder = os.path.join(folder, "osslsigncode-recorder")
    with open(recorder, "w") as f:
        f.write(f"""#!/bin/sh
{{ echo "argv: $*"; env; echo; }} >>'{record}'
exec '{real}' "$@"
""")
    os.chmod(recorder, 0o755)
    return recorder, record


def osslsigncode_verify(exe, ca):
    return run(["osslsigncode", "verify", "-CAfile", ca, "-in", exe])


class Signing(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        cls.password = secrets.token_hex(16)
        ca_key, cls.ca = make_ca(WORK, "ca")
        _, cls.other_ca = make_ca(WORK, "other-ca")
        pfx = make_pfx(WORK, ca_key, cls.ca, cls.password)
        recorder, cls.record = write_recorder(WORK, shutil.which("osslsigncode"))
        build = os.path.join(WORK, "build")
        cls.logs = [os.path.join(WORK, "configure.log"), os.path.join(WORK, "build.log")]
        cls.exe = os.path.join(build, "_setup.exe")

        def configure(timestamp_url=""):
            done = run(["cmake", "-S", SOURCE, "-B", build, f"-DCMAKE_TOOLCHAIN_FILE={TOOLCHAIN}", "-DT42_TESTS=OFF",
                        f"-DT42_SIGN_PFX={pfx}", f"-DT42_OSSLSIGNCODE={recorder}",
                        f"-DT42_SIGN_TIMESTAMP_URL={timestamp_url}"], log=cls.logs[0])
            if done.returncode:
                raise RuntimeError(f"configure failed:\n{done.stdout}")

        def build_setup(password):
            """Links and signs _setup.exe anew; (exit code, output, the signed bytes or None)."""
            if os.path.exists(cls.exe):
                os.remove(cls.exe)
            env = {k: v for k, v in os.environ.items() if k != "T42_SIGN_PASSWORD"}
            if password is not None:
                env["T42_SIGN_PASSWORD"] = password
            done = run(["cmake", "--build", build, "--target", "_setup", "-j2", "--", "VERBOSE=1"], env=env,
                       log=cls.logs[1])
            data = None
            if os.path.exists(cls.exe):
                with open(cls.exe, "rb") as f:
                    data = f.read()
            return done.returncode, done.stdout, data

        configure()
        cls.first = build_setup(cls.password)
        if cls.first[0]:
            raise RuntimeError(f"the signed build failed:\n{cls.first[1][-3000:]}")
        shutil.copyfile(cls.exe, os.path.join(WORK, "_setup_signed.exe"))
        cls.second = build_setup(cls.password)
        cls.no_password = build_setup(None)
        cls.empty_password = build_setup("")
        configure(UNREACHABLE_TSA)
        cls.timestamped = build_setup(cls.password)
        configure()
        build_setup(cls.password)  # the tree is left as configured first, and signed
        # A renewal: a new certificate and key of the same subject at the same path. The next
        # build, without a configure, signs with it.
        renewed = make_pfx(WORK, ca_key, cls.ca, cls.password, name="renewed")
        with open(renewed, "rb") as f, open(pfx, "wb") as g:
            g.write(f.read())
        env = dict(os.environ, T42_SIGN_PASSWORD=cls.password)
        cls.after_renewal = run(["cmake", "--build", build, "--target", "_setup", "-j2"], env=env, log=cls.logs[1])
        cls.renewed_pem = os.path.join(WORK, "renewed.pem")
        cls.first_pem = os.path.join(WORK, "signer.pem")

    def test_verifies_against_its_ca_with_a_sha256_digest(self):
        done = osslsigncode_verify(os.path.join(WORK, "_setup_signed.exe"), self.ca)
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertIn("Signature verification: ok", done.stdout)
        self.assertRegex(done.stdout, r"Message digest algorithm\s*:\s*SHA256")
        self.assertRegex(done.stdout, r"Signing time: .* GMT", "a signing time without a timestamp server")
        self.assertIn("Timestamp is not available", done.stdout)

    def test_fails_verification_against_another_ca(self):
        done = osslsigncode_verify(os.path.join(WORK, "_setup_signed.exe"), self.other_ca)
        self.assertNotEqual(done.returncode, 0, done.stdout)

    def test_a_copy_with_one_changed_byte_fails_verification(self):
        pe = check_exe.PeFile(os.path.join(WORK, "_setup_signed.exe"))
        at, size = pe.resource_extents()[10]["TEKON42_EXE"][1045]
        changed = bytearray(pe.data)
        changed[at + size // 2] ^= 0x01
        copy = os.path.join(WORK, "changed.exe")
        with open(copy, "wb") as f:
            f.write(changed)
        done = osslsigncode_verify(copy, self.ca)
        self.assertNotEqual(done.returncode, 0, done.stdout)
        self.assertIn("MISMATCH", done.stdout)

    def test_signing_adds_the_signature_and_changes_nothing_else(self):
        # The payload check covers the resources, not the certificate table: with the signature
        # removed, the signed file is the unsigned build of the same sources, byte for byte.
        stripped = os.path.join(WORK, "stripped.exe")
        done = run(["osslsigncode", "remove-signature", "-in", os.path.join(WORK, "_setup_signed.exe"), "-out", stripped])
        self.assertEqual(done.returncode, 0, done.stdout)
        with open(stripped, "rb") as f, open(UNSIGNED, "rb") as g:
            self.assertTrue(f.read() == g.read(), f"{stripped} differs from {UNSIGNED}")
        rcdata = check_exe.PeFile(os.path.join(WORK, "_setup_signed.exe")).resources()[10]
        table = payload_rc.parse_checksum_table(rcdata[payload_rc.CHECKSUMS][1045])
        self.assertEqual(table[0], (len(rcdata["FILE_LST"][1045]), zlib.crc32(rcdata["FILE_LST"][1045])))

    def test_without_a_timestamp_server_a_signed_build_is_reproducible(self):
        self.assertEqual(self.second[0], 0, self.second[1][-3000:])
        self.assertTrue(self.first[2] == self.second[2], "two signed builds of the same sources differ")

    def test_without_the_password_the_build_fails_and_leaves_no_setup(self):
        code, output, data = self.no_password
        self.assertNotEqual(code, 0)
        self.assertIsNone(data, "an unsigned _setup.exe was left behind")
        self.assertIn("T42_SIGN_PASSWORD is not set", output)

    def test_with_an_empty_password_the_build_fails_before_signing_naming_the_setting(self):
        code, output, data = self.empty_password
        self.assertNotEqual(code, 0)
        self.assertIsNone(data, "an unsigned _setup.exe was left behind")
        self.assertIn("T42_SIGN_PASSWORD is empty", output)

    def test_the_timestamp_server_setting_reaches_osslsigncode(self):
        code, output, data = self.timestamped
        self.assertNotEqual(code, 0, "no timestamp server answers there")
        self.assertIsNone(data, "an unsigned _setup.exe was left behind")
        with open(self.record) as f:
            calls = [line for line in f if line.startswith("argv: ")]
        signing = [call for call in calls if call.startswith("argv: sign")]
        self.assertEqual(len(signing), 5, "five signing runs with the password, none without")
        # With a server, the file is signed, then the server is asked for the timestamp.
        self.assertNotIn("-time", signing[2])
        self.assertIn(f"argv: add -ts {UNREACHABLE_TSA} ", calls[calls.index(signing[2]) + 1])
        self.assertEqual(len([call for call in calls if call.startswith("argv: add")]), 1)
        for call in signing[:2] + signing[3:]:
            self.assertRegex(call, r"-time \d+ ")
            self.assertRegex(call, r"-pkcs12 \S+signer\.pfx -readpass /dev/fd/3 -h sha256 ")

    def test_a_renewed_certificate_at_the_same_path_signs_again(self):
        self.assertEqual(self.after_renewal.returncode, 0, self.after_renewal.stdout[-3000:])
        signature = os.path.join(WORK, "renewed-signature.der")
        done = run(["osslsigncode", "extract-signature", "-in", self.exe, "-out", signature])
        self.assertEqual(done.returncode, 0, done.stdout)
        certificates = run(["openssl", "pkcs7", "-inform", "DER", "-in", signature, "-print_certs"]).stdout

        def body(pem):
            with open(pem) as f:
                return "".join(f.read().split("-----")[2].split())

        held = "".join(certificates.split())
        self.assertIn(body(self.renewed_pem), held, "signed with the renewed certificate")
        self.assertNotIn(body(self.first_pem), held, "no longer with the first")
        self.assertEqual(osslsigncode_verify(self.exe, self.ca).returncode, 0)

    def test_the_password_is_in_no_log_cache_file_or_command_line(self):
        secret = self.password.encode()
        self.assertTrue(os.path.exists(os.path.join(WORK, "build", "CMakeCache.txt")))
        places = list(self.logs) + [self.record]
        for folder, _, files in os.walk(os.path.join(WORK, "build")):
            places += [os.path.join(folder, name) for name in files]
        for path in places:
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                self.assertFalse(secret in f.read(), f"the password is in {path}")
        for output in (self.first[1], self.second[1], self.timestamped[1]):
            self.assertFalse(self.password in output, "the password is in the build's output")


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    SOURCE, WORK, TOOLCHAIN, UNSIGNED = sys.argv[1:5]
    unittest.main(argv=sys.argv[:1], verbosity=2)
