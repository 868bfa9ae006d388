#!/usr/bin/env python3
"""Timestamp servers on this machine's loopback for the signing tests, each in a process of its
own: an RFC 3161 server that answers through "openssl ts -reply" with a throwaway TSA certificate
of a given CA, and one that takes the connection and never answers.

Usage (as a program, which the start functions run): timestamp_servers.py answering FOLDER |
silent FOLDER; prints the port it listens on, then serves until it is ended."""
import http.server
import os
import socket
import subprocess
import sys
import tempfile
import time

TSA_CONFIG = """[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = {serial}
crypto_device = builtin
signer_digest = sha256
default_policy = 1.2.3.4.1
other_policies = 1.2.3.4.2
digests = sha256
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def make_tsa(folder, ca_key, ca_pem):
    """A timestamping certificate of the CA, its key and an openssl ts configuration in folder."""
    key, csr, pem = (os.path.join(folder, f"tsa.{ext}") for ext in ("key", "csr", "pem"))
    extensions = os.path.join(folder, "tsa.ext")
    with open(extensions, "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=critical,timeStamping\n")
    for command in (["req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
                     "-subj", "/CN=T42 throwaway tsa"],
                    ["x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial", "-out", pem,
                     "-days", "2", "-extfile", extensions]):
        done = subprocess.run(["openssl", *command], capture_output=True, text=True)
        if done.returncode:
            raise RuntimeError(f"openssl {command[0]} failed:\n{done.stderr}")
    with open(os.path.join(folder, "tsa.serial"), "w") as f:
        f.write("01\n")
    with open(os.path.join(folder, "tsa.cnf"), "w") as f:
        f.write(TSA_CONFIG.format(serial=os.path.join(folder, "tsa.serial")))
    with open(os.path.join(folder, "tsa.chain"), "w") as f, open(ca_pem) as ca:
        f.write(ca.read())


def start(kind, folder):
    """Starts a server of kind ("answering", "silent") in a process of its own; (its URL, the
    process, which the caller ends)."""
    process = subprocess.Popen([sys.executable, os.path.abspath(__file__), kind, folder], stdout=subprocess.PIPE,
                               text=True)
    port = int(process.stdout.readline())
    return f"http://127.0.0.1:{port}/", process


class Answering(http.server.BaseHTTPRequestHandler):
    folder = None

    def do_POST(self):
        query = self.rfile.read(int(self.headers["Content-Length"]))
        with tempfile.NamedTemporaryFile(dir=self.folder, delete=False) as f:
            f.write(query)
        at = lambda name: os.path.join(self.folder, name)  # noqa: E731
        done = subprocess.run(["openssl", "ts", "-reply", "-config", at("tsa.cnf"), "-queryfile", f.name,
                               "-signer", at("tsa.pem"), "-inkey", at("tsa.key"), "-chain", at("tsa.chain")],
                              capture_output=True)
        os.remove(f.name)
        self.send_response(200 if done.returncode == 0 else 500)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(done.stdout)))
        self.end_headers()
        self.wfile.write(done.stdout)

    def log_message(self, *arguments):
        pass


def serve(kind, folder):
    if kind == "answering":
        Answering.folder = folder
        server = http.server.HTTPServer(("127.0.0.1", 0), Answering)
        print(server.server_port, flush=True)
        server.serve_forever()
    # Connections complete in the listening queue, and nothing ever reads or answers them.
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    serve(sys.argv[1], sys.argv[2])
