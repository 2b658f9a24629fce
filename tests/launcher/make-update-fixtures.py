#!/usr/bin/env python3
"""Release documents of the launcher for the tests, signed with the test keys by the project's
own tool, where the test update server serves them: WWW/launcher-cases/NAME.json, the setup they
name in WWW/launcher-cases/files/. The setup is the stand-in that records how it was started.

  make-update-fixtures.py WWW RUNNING_VERSION SETUP_EXE
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
tool = os.path.join(here, "..", "..", "tools", "launcher-release-document")
key = os.path.join(here, "keys", "update-test-private.pem")
other_key = os.path.join(here, "keys", "other-private.pem")

www, running, setup_exe = sys.argv[1], sys.argv[2], sys.argv[3]
cases = os.path.join(www, "launcher-cases")
files = os.path.join(cases, "files")
os.makedirs(files, exist_ok=True)
shutil.copyfile(setup_exe, os.path.join(files, "VelmoraDodududi-Setup.exe"))
with open(setup_exe, "rb") as f:
    setup = f.read()
base = "https://localhost/launcher-cases/files/"


def document(**changes):
    fields = {
        "product": "VelmoraDodududi",
        "channel": "stable",
        "version": "99.0.0",
        "released": "2026-12-01",
        "expires": "2099-01-01T00:00:00Z",
        "setupUrl": base + "VelmoraDodududi-Setup.exe",
        "setupSize": len(setup),
        "setupSha256": hashlib.sha256(setup).hexdigest(),
        "notes": "- Faster starts.\n- The line \u00e9t\u00e9 mended.",
    }
    fields.update(changes)
    return (json.dumps(fields, indent=2, ensure_ascii=False) + "\n").encode("utf-8")


def signed(name, data, signing_key=key):
    raw = os.path.join(cases, name + ".unsigned")
    with open(raw, "wb") as f:
        f.write(data)
    subprocess.run([tool, "sign", signing_key, raw, os.path.join(cases, name + ".json")], check=True)
    os.unlink(raw)


def plain(name, data):
    with open(os.path.join(cases, name + ".json"), "wb") as f:
        f.write(data)


major, minor, patch = (int(p) for p in running.split("."))
if patch:
    older = "%d.%d.%d" % (major, minor, patch - 1)
elif minor:
    older = "%d.%d.99" % (major, minor - 1)
else:
    older = "%d.99.99" % (major - 1)
signed("good", document())
signed("minor-newer", document(version="%d.%d.%d" % (major, minor, patch + 1)))
signed("other-key", document(), other_key)
signed("other-product", document(product="SomeoneElse"))
signed("other-channel", document(channel="beta"))
signed("equal", document(version=running))
signed("older", document(version=older))
signed("expired", document(expires="2020-01-01T00:00:00Z"))
signed("over-cap", document(setupSize=64 * 1024 * 1024 + 1))
signed("setup-differs", document(setupSha256=hashlib.sha256(setup + b"x").hexdigest()))
signed("setup-longer", document(setupSize=len(setup) - 1))
signed("setup-truncated", document(setupUrl="https://localhost/announce/200000/1000", setupSize=200000))
signed("setup-404", document(setupUrl=base + "missing.exe"))
signed("setup-http", document(setupUrl="http://localhost/launcher-cases/files/VelmoraDodududi-Setup.exe"))
signed("duplicate-name", document()[:-2] + b',\n  "version": "0.0.1"\n}\n')
signed("trailing-bytes", document() + b"{}")
signed("no-version", document().replace(b'"version"', b'"versionX"'))
plain("unsigned", document())
# The good document with one byte changed after it was signed.
with open(os.path.join(cases, "good.json"), "rb") as f:
    good = f.read()
plain("tampered", good.replace(b"99.0.0", b"99.0.1"))
