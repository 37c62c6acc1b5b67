#!/bin/sh
# Creates the development installer-signing key (Ed25519) and a second key
# nobody trusts (for signature-failure tests). Each .pub file holds the raw
# 32-byte public key in base64, the form the client's build takes.
set -eu
dir=$1
mkdir -p "$dir"
cd "$dir"
umask 077
for name in installer-signing installer-other; do
    openssl genpkey -algorithm ed25519 -out "$name.key" 2>/dev/null
    # The DER form ends with the raw key.
    openssl pkey -in "$name.key" -pubout -outform DER | tail -c 32 | base64 > "$name.pub"
done
chmod 600 installer-signing.key installer-other.key
chmod 644 installer-signing.pub installer-other.pub
