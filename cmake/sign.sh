#!/usr/bin/env bash
# sign.sh EXE PFX OSSLSIGNCODE SOURCE_DIR [TIMESTAMP_URL]: signs EXE in place with the PKCS#12
# certificate PFX (Authenticode, SHA-256), through Debian's osslsigncode. The build runs it after
# linking when T42_SIGN_PFX is set.
#
# The password comes from the environment variable T42_SIGN_PASSWORD and reaches osslsigncode
# through a pipe on file descriptor 3 (-readpass /dev/fd/3): it is never on a command line,
# in a file or in osslsigncode's environment.
#
# Without a timestamp server the signature is reproducible: its signing time is
# SOURCE_DATE_EPOCH, or else the time of the source tree's last commit, so the same sources
# give the same signed bytes. With one (an RFC 3161 server) the time is the server's.
#
# A setup that could not be signed is removed, so a release build never leaves an unsigned
# _setup.exe that looks finished; the next build links it again and tries again.
#
# sign.sh --check EXE PFX: what can be known before the build compiles anything: the password
# is set, not empty, and opens PFX (openssl reads it from the same kind of pipe). The build runs
# it first; a refusal removes EXE, the last good setup, as a failed signing does.
set -euo pipefail
check=
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
exe=$1 pfx=$2 osslsigncode=${3:-} source_dir=${4:-} timestamp_url=${5:-}

fail() {
  echo "sign: $*" >&2
  rm -f "$exe" "$exe.signed"
  exit 1
}
[ -n "${T42_SIGN_PASSWORD+set}" ] || fail "T42_SIGN_PASSWORD is not set; it holds the password of $pfx"
# Set but empty is a slip as well (an unexported or mistyped variable in the release script):
# osslsigncode would only fail later, reading the pipe, without naming the setting.
[ -n "$T42_SIGN_PASSWORD" ] || fail "T42_SIGN_PASSWORD is empty; it holds the password of $pfx"
[ -r "$pfx" ] || fail "cannot read the certificate $pfx (T42_SIGN_PFX)"
if [ -n "$check" ]; then
  # OpenSSL 3 reads certificates made with the old RC2 cipher only with its legacy provider.
  for legacy in "" -legacy; do
    if openssl pkcs12 -in "$pfx" -noout $legacy -passin fd:3 3< <(printf '%s' "$T42_SIGN_PASSWORD") 2>/dev/null; then
      exit 0
    fi
  done
  fail "T42_SIGN_PASSWORD does not open $pfx (a wrong password, or no PKCS#12 file)"
fi

options=(sign -pkcs12 "$pfx" -readpass /dev/fd/3 -h sha256 -n "TEKON42 setup")
if [ -n "$timestamp_url" ]; then
  options+=(-ts "$timestamp_url")
else
  when=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || true)}
  [ -n "$when" ] || fail "no signing time: set SOURCE_DATE_EPOCH (the source tree is no git checkout)"
  options+=(-time "$when")
fi

password=$T42_SIGN_PASSWORD
unset T42_SIGN_PASSWORD
rm -f "$exe.signed"
if ! "$osslsigncode" "${options[@]}" -in "$exe" -out "$exe.signed" 3< <(printf '%s' "$password") >/dev/null; then
  fail "osslsigncode could not sign $exe"
fi
mv -f "$exe.signed" "$exe"
echo "sign: $exe signed with $(basename "$pfx")${timestamp_url:+, timestamped by $timestamp_url}"
