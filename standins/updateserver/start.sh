#!/usr/bin/env bash
# Starts the test update server for one build tree: makes the test run's CA and certificates
# with openssl (into BUILD/updateserver), trusts the CA in the build tree's Wine prefix only
# (its local machine ROOT store, never the Linux machine's store), and starts the server on
# 127.0.0.1:443 in the background, its process id in BUILD/updateserver/server.pid.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?build folder}" && pwd)
dir=$build/updateserver
certs=$dir/certs
mkdir -p "$certs" "$dir/www"

"$here/stop.sh" "$build"

# Made once per build tree, and again when a certificate is about to expire.
if ! openssl x509 -checkend 86400 -noout -in "$certs/localhost.pem" >/dev/null 2>&1 ||
   ! openssl x509 -checkend 86400 -noout -in "$certs/untrusted.pem" >/dev/null 2>&1; then
  cat >"$certs/localhost.ext" <<'EXT'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost
authorityKeyIdentifier=keyid
EXT
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$certs/ca.key" -out "$certs/ca.pem" -days 30 \
    -subj "/CN=Freshen Test Root $(date +%s)" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -keyout "$certs/localhost.key" -out "$certs/localhost.csr" \
    -subj "/CN=localhost" 2>/dev/null
  openssl x509 -req -in "$certs/localhost.csr" -CA "$certs/ca.pem" -CAkey "$certs/ca.key" -CAcreateserial \
    -out "$certs/localhost.pem" -days 30 -extfile "$certs/localhost.ext" 2>/dev/null
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$certs/untrusted.key" -out "$certs/untrusted.pem" -days 30 \
    -subj "/CN=Freshen Untrusted" -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" 2>/dev/null
  openssl x509 -in "$certs/ca.pem" -outform DER -out "$certs/ca.der"
fi

# Trust the CA inside this build tree's Windows environment.
trust=$build/bin/standins/freshen-trust-root.exe
"$(dirname "$(dirname "$here")")/tools/wine-run" "$trust" "Z:${certs//\//\\}\\ca.der"

setsid python3 "$here/server.py" --root "$dir/www" --certs "$certs" </dev/null >"$dir/server.log" 2>&1 &
echo $! >"$dir/server.pid"
for _ in $(seq 1 100); do
  if python3 - <<'PY' 2>/dev/null; then exit 0; fi
import socket
socket.create_connection(("127.0.0.1", 443), timeout=0.2).close()
PY
  sleep 0.1
done
echo "the update server did not start; see $dir/server.log" >&2
exit 1
