#!/usr/bin/env bash
# Makes throw-away TLS material for running the back-office simulator locally:
#   ca.pem / ca.key            a local certificate authority (the till trusts ca.pem)
#   server.pem / server.key    a server certificate for 127.0.0.1 and localhost, signed by that authority
#   wrong-ca.pem / wrong-ca.key  an unrelated authority, for checking that the till refuses foreign chains
#   update-signing.key         an Ed25519 key (base64 of its 32-byte seed) the simulator signs its update feed with
#   update-signing.pub         its public key (base64 of 32 bytes), the till's [update] publicKey
# Usage: scripts/make-test-ca.sh OUTPUT_DIR
# EC P-256 keys keep generation fast enough to run once per test program.
set -euo pipefail

out="${1:?usage: make-test-ca.sh OUTPUT_DIR}"
mkdir -p "$out"
cd "$out"

days=3650
curve=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)

openssl req -x509 "${curve[@]}" -keyout ca.key -out ca.pem -days "$days" \
    -subj "/O=Quillmart Test/CN=Quillmart Test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

openssl req -x509 "${curve[@]}" -keyout wrong-ca.key -out wrong-ca.pem -days "$days" \
    -subj "/O=Somebody Else/CN=Unrelated Test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

openssl req -new "${curve[@]}" -keyout server.key -out server.csr \
    -subj "/O=Quillmart Test/CN=127.0.0.1" 2>/dev/null

cat > server.ext <<'EXT'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost
EXT

openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem \
    -days "$days" -extfile server.ext 2>/dev/null

# The update signing key: the last 32 bytes of the DER forms are the raw seed and the raw public key.
openssl genpkey -algorithm ed25519 -out update-signing.pem 2>/dev/null
openssl pkey -in update-signing.pem -outform DER | tail -c 32 | base64 > update-signing.key
openssl pkey -in update-signing.pem -pubout -outform DER | tail -c 32 | base64 > update-signing.pub

rm -f server.csr server.ext ca.srl update-signing.pem
chmod 600 ca.key wrong-ca.key server.key update-signing.key
echo "$out"
