#!/usr/bin/env bash
# sign.sh EXE PFX OSSLSIGNCODE SOURCE_DIR [TIMESTAMP_URL]: signs EXE in place with the PKCS#12
# certificate PFX (Authenticode, SHA-256), through Debian's osslsigncode. The build runs it after
# linking when T42_SIGN_PFX is set.
#
# The password comes from the environment variable T42_SIGN_PASSWORD and reaches openssl and
# osslsigncode through a pipe on file descriptor 3 (-passin fd:3, -readpass /dev/fd/3): it is never
# on a command line, in a file or in osslsigncode's environment.
#
# Without a timestamp server the signature is reproducible: its signing time is
# SOURCE_DATE_EPOCH, or else the time of the source tree's last commit, so the same sources
# give the same signed bytes. With one (an RFC 3161 server) the time is the server's; the file
# is signed first, then the server is given TIMESTAMP_WAIT seconds to answer, no more.
#
# A setup that could not be signed is removed, so a release build never leaves an unsigned
# _setup.exe that looks finished; the next build links it again and tries again.
#
# sign.sh --check EXE PFX SOURCE_DIR [TIMESTAMP_URL]: what can be known before the build compiles
# anything, each refused with what to do: the password is set, not empty, and opens PFX; PFX holds
# a private key and the certificate of that key; the certificate is valid now and may sign code
# (Windows and osslsigncode verify refuse a signature by one that is expired, not yet valid or
# made for other uses); there is a signing time (without a timestamp server) and the timestamp
# server's address is one osslsigncode can ask. The build runs it first; a refusal removes EXE,
# the last good setup, as a failed signing does.
#
# sign.sh --stamp PFX STAMP SOURCE_DIR [TIMESTAMP_URL]: writes STAMP, the SHA-256 of PFX's content, the
# timestamp server and the signing time, when they differ from what it holds: the build links and
# signs _setup.exe again when it changes (a renewed certificate at the same path, among others).
set -euo pipefail
TIMESTAMP_WAIT=30  # seconds a timestamp server has to answer

mode=sign
case "${1:-}" in
  --check | --stamp) mode=${1#--}; shift ;;
esac
if [ "$mode" = stamp ]; then
  pfx=$1 stamp=$2 source_dir=$3 timestamp_url=${4:-} exe=
elif [ "$mode" = check ]; then
  exe=$1 pfx=$2 source_dir=$3 timestamp_url=${4:-} osslsigncode=
else
  exe=$1 pfx=$2 osslsigncode=$3 source_dir=$4 timestamp_url=${5:-}
fi

fail() {
  echo "sign: $*" >&2
  [ -z "$exe" ] || rm -f -- "$exe" "$exe.signed" "$exe.stamped"
  exit 1
}
[ -z "$exe" ] || trap 'rm -f -- "$exe" "$exe.signed" "$exe.stamped"; exit 130' INT TERM HUP

# The signing time without a timestamp server: SOURCE_DATE_EPOCH, or the last commit of the
# source tree itself (not of a repository it happens to lie in, as an export of it might).
signing_time() {
  if [ -n "${SOURCE_DATE_EPOCH+set}" ]; then
    [[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] ||
      fail "SOURCE_DATE_EPOCH is '$SOURCE_DATE_EPOCH', not a time in seconds since 1970"
    echo "$SOURCE_DATE_EPOCH"
    return
  fi
  local top
  top=$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null || true)
  if [ -n "$top" ] && [ "$(realpath -- "$top")" = "$(realpath -- "$source_dir")" ]; then
    git -C "$source_dir" log -1 --format=%ct 2>/dev/null || true
  fi
}

if [ "$mode" = stamp ]; then
  if [ -n "$timestamp_url" ]; then when=server; else when=$(signing_time); fi
  new="$(sha256sum < "$pfx" | cut -d' ' -f1) ${timestamp_url:-no timestamp server} ${when:-no signing time}"
  if [ ! -f "$stamp" ] || [ "$(cat -- "$stamp")" != "$new" ]; then
    printf '%s\n' "$new" > "$stamp.new"
    mv -f -- "$stamp.new" "$stamp"
  fi
  exit 0
fi

[ -n "${T42_SIGN_PASSWORD+set}" ] || fail "T42_SIGN_PASSWORD is not set; it holds the password of $pfx"
# Set but empty is a slip as well (an unexported or mistyped variable in the release script):
# osslsigncode would only fail later, reading the pipe, without naming the setting.
[ -n "$T42_SIGN_PASSWORD" ] || fail "T42_SIGN_PASSWORD is empty; it holds the password of $pfx"
[ -r "$pfx" ] || fail "cannot read the certificate $pfx (T42_SIGN_PFX)"

if [ "$mode" = check ]; then
  # The certificates and the key as PEM, kept in memory only. OpenSSL 3 reads certificates made
  # with the old RC2 cipher only with its legacy provider.
  pem=
  for legacy in "" -legacy; do
    if pem=$(openssl pkcs12 -in "$pfx" -nodes $legacy -passin fd:3 3< <(printf '%s' "$T42_SIGN_PASSWORD") \
      2>/dev/null); then
      break
    fi
    pem=
  done
  [ -n "$pem" ] || fail "T42_SIGN_PASSWORD does not open $pfx (a wrong password, or no PKCS#12 file)"
  key=$(printf '%s\n' "$pem" | sed -n '/^-----BEGIN .*PRIVATE KEY-----$/,/^-----END .*PRIVATE KEY-----$/p')
  [ -n "$key" ] || fail "$pfx holds no private key, only certificates: export the certificate with its key"
  key_public=$(printf '%s\n' "$key" | openssl pkey -pubout 2>/dev/null) ||
    fail "$pfx holds a private key that openssl cannot read"
  signer=
  count=$(printf '%s\n' "$pem" | grep -c '^-----BEGIN CERTIFICATE-----$' || true)
  for ((i = 1; i <= count; i++)); do
    cert=$(printf '%s\n' "$pem" | awk -v n="$i" '/^-----BEGIN CERTIFICATE-----$/ { c++ } c == n { print }
                                                 c == n && /^-----END CERTIFICATE-----$/ { exit }')
    if [ "$(printf '%s\n' "$cert" | openssl x509 -pubkey -noout 2>/dev/null)" = "$key_public" ]; then
      signer=$cert
      break
    fi
  done
  [ -n "$signer" ] || fail "$pfx holds no certificate of its private key"
  x509() { printf '%s\n' "$signer" | openssl x509 -noout "$@"; }
  subject=$(x509 -subject -nameopt oneline | sed 's/^subject= *//')
  not_before=$(x509 -startdate | sed 's/^notBefore=//')
  not_after=$(x509 -enddate | sed 's/^notAfter=//')
  x509 -checkend 0 >/dev/null || fail "the certificate of $pfx ($subject) expired on $not_after;" \
    "Windows does not accept a signature by it: renew it"
  [ "$(date -d "$not_before" +%s)" -le "$(date +%s)" ] ||
    fail "the certificate of $pfx ($subject) is valid only from $not_before on; Windows does not accept it before"
  usage=$(x509 -ext extendedKeyUsage 2>/dev/null | tail -n +2 | xargs || true)
  grep -q "Code Signing" <<<"$usage" || fail "the certificate of $pfx ($subject) is not made for code signing" \
    "(its extended key usage: ${usage:-none}); Windows and osslsigncode verify refuse a signature by it:" \
    "use a code-signing certificate"
  key_usage=$(x509 -ext keyUsage 2>/dev/null | tail -n +2 | xargs || true)
  if [ -n "$key_usage" ] && ! grep -q "Digital Signature" <<<"$key_usage"; then
    fail "the certificate of $pfx ($subject) may not make digital signatures (its key usage: $key_usage);" \
      "use a code-signing certificate"
  fi
  if [ -n "$timestamp_url" ]; then
    [[ $timestamp_url =~ ^https?://[^/]+ ]] ||
      fail "T42_SIGN_TIMESTAMP_URL is '$timestamp_url'; a timestamp server is asked at an http:// or https:// address"
  elif [ -z "$(signing_time)" ]; then
    fail "no signing time: set SOURCE_DATE_EPOCH (seconds since 1970), or T42_SIGN_TIMESTAMP_URL; the source" \
      "tree $source_dir is no git checkout, whose last commit would give it"
  fi
  exit 0
fi

options=(sign -pkcs12 "$pfx" -readpass /dev/fd/3 -h sha256 -n "TEKON42 setup")
if [ -z "$timestamp_url" ]; then
  when=$(signing_time)
  [ -n "$when" ] || fail "no signing time: set SOURCE_DATE_EPOCH (the source tree is no git checkout)"
  options+=(-time "$when")
fi

password=$T42_SIGN_PASSWORD
unset T42_SIGN_PASSWORD
rm -f -- "$exe.signed" "$exe.stamped"
if ! "$osslsigncode" "${options[@]}" -in "$exe" -out "$exe.signed" 3< <(printf '%s' "$password") >/dev/null; then
  fail "osslsigncode could not sign $exe"
fi
if [ -n "$timestamp_url" ]; then
  # The timestamp is added to the signature made above, so the wait is the server's alone: one
  # that takes the connection and never answers would hold the build for ever.
  status=0
  timeout --kill-after=5 "$TIMESTAMP_WAIT" "$osslsigncode" add -ts "$timestamp_url" -h sha256 \
    -in "$exe.signed" -out "$exe.stamped" >/dev/null || status=$?
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then
    fail "the timestamp server $timestamp_url gave no answer in $TIMESTAMP_WAIT s; $exe is not signed"
  elif [ "$status" != 0 ]; then
    fail "osslsigncode could not sign $exe: the timestamp server $timestamp_url gave no timestamp"
  fi
  mv -f -- "$exe.stamped" "$exe.signed"
fi
mv -f -- "$exe.signed" "$exe"
echo "sign: $exe signed with $(basename -- "$pfx")${timestamp_url:+, timestamped by $timestamp_url}"
