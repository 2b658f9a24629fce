#!/usr/bin/env python3
"""Checks a launcher release document as the launcher would, with openssl on this machine:

  launcher_document_check.py DOCUMENT PUBLIC.pem [FIELD=VALUE...] [--setup FILE]

exit 0 when the envelope's signature verifies for the document's exact bytes under PUBLIC.pem,
every FIELD holds VALUE (as text), and FILE's size and SHA-256 are the document's."""
import base64
import hashlib
import json
import os
import subprocess
import sys
import tempfile

PREFIX = b"VelmoraDodududi-Signature: "


def der_integer(value):
    raw = value.to_bytes(32, "big").lstrip(b"\0") or b"\0"
    if raw[0] & 0x80:
        raw = b"\0" + raw
    return b"\x02" + bytes([len(raw)]) + raw


def main():
    path, public = sys.argv[1], sys.argv[2]
    rest = sys.argv[3:]
    setup = None
    if "--setup" in rest:
        at = rest.index("--setup")
        setup = rest[at + 1]
        del rest[at:at + 2]
    data = open(path, "rb").read()
    line, _, document = data.partition(b"\n")
    if not line.startswith(PREFIX):
        sys.exit("no signature line")
    signature = base64.b64decode(line[len(PREFIX):], validate=True)
    if len(signature) != 64:
        sys.exit("the signature is not 64 bytes")
    body = der_integer(int.from_bytes(signature[:32], "big")) + der_integer(int.from_bytes(signature[32:], "big"))
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "sig"), "wb") as f:
            f.write(b"\x30" + bytes([len(body)]) + body)
        with open(os.path.join(work, "doc"), "wb") as f:
            f.write(document)
        verified = subprocess.run(["openssl", "dgst", "-sha256", "-verify", public, "-signature",
                                   os.path.join(work, "sig"), os.path.join(work, "doc")], capture_output=True)
    if verified.returncode != 0:
        sys.exit("the signature does not verify")
    fields = json.loads(document)
    for pair in rest:
        name, _, value = pair.partition("=")
        if str(fields.get(name)) != value:
            sys.exit("%s is %r, not %r" % (name, fields.get(name), value))
    if setup:
        setup_bytes = open(setup, "rb").read()
        if fields["setupSize"] != len(setup_bytes) or fields["setupSha256"] != hashlib.sha256(setup_bytes).hexdigest():
            sys.exit("the setup's size or SHA-256 differs")


if __name__ == "__main__":
    main()
