#!/usr/bin/env python3
"""Makes the addon fixtures of the update utility's tests, signed with the test keys.

  make-addons.py OUT WWW SETUP_EXE

WWW/addon-fixtures/<id>/<path> are the files the test update server serves; OUT holds the
addon documents (the server's "addons" member), each signed with tools/freshen-sign:
  addons.json          the catalog: file addons, installer addons (a ".cmd" that registers, one
                       that does not, a program: SETUP_EXE), platform variants
  addons-v2.json       a later SubFiles: one file changed, one added, one dropped
  addons-other-key.json  SubFiles signed by another key
  addons-no-list.json  an addon document without "list"
  addons-other-entry.json  Registering with its uninstallKey turned to another product's entry
  confined-<n>.json    one addon each with a path that would leave its folder (signed)
  confined.txt         one line per confined-<n>.json: n, the field, its value
  answer-*.json        whole server answers for runs of Freshen.exe: "modify" (the catalog),
                       "other-key", "no-list", "other-entry", and "install" (a one-file release and the catalog)
"""
import hashlib
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SIGN = os.path.join(HERE, "..", "..", "tools", "freshen-sign")
KEY = os.path.join(HERE, "keys", "test-private.pem")
OTHER = os.path.join(HERE, "keys", "other-private.pem")
UNINSTALL = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"


def crlf(*lines):
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def registering_setup(entry):
    # Copies its payload beside the platform and registers an uninstaller that removes both.
    key = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + entry
    return crlf(
        "@echo off",
        'copy /y "%~dp0payload.txt" "%CLSTHOME%\\' + entry + '-payload.txt" >nul',
        "echo @echo off> \"%CLSTHOME%\\" + entry + "-uninstall.cmd\"",
        "echo del \"%CLSTHOME%\\" + entry + "-payload.txt\">> \"%CLSTHOME%\\" + entry + "-uninstall.cmd\"",
        "echo reg delete " + key + " /f ^>nul>> \"%CLSTHOME%\\" + entry + "-uninstall.cmd\"",
        'reg add ' + key + ' /v UninstallString /d "cmd.exe /c %CLSTHOME%\\' + entry + '-uninstall.cmd" /f >nul',
    )


def silent_setup(entry):
    # Runs, leaves its mark, and registers nothing.
    return crlf("@echo off", 'echo ran> "%CLSTHOME%\\' + entry + '-ran.txt"')


class Fixtures:
    def __init__(self, www):
        self.www = www

    def files(self, addon_id, contents):
        """Publishes the files and gives their file list."""
        listed = []
        for path, data in contents.items():
            if isinstance(data, str):
                data = data.encode("utf-8")
            served = os.path.join(self.www, "addon-fixtures", addon_id, *path.split("\\"))
            os.makedirs(os.path.dirname(served), exist_ok=True)
            with open(served, "wb") as f:
                f.write(data)
            listed.append({"path": path, "hash": hashlib.sha256(data).hexdigest(),
                           "url": "https://localhost/addon-fixtures/" + addon_id + "/" + path.replace("\\", "/")})
        return listed


def write_signed(path, addons, key=KEY, must_sign=True):
    with open(path, "w", encoding="ascii") as f:
        json.dump({"list": addons}, f, ensure_ascii=True, separators=(",", ":"))
    for index, addon in enumerate(addons):
        for member in list(addon):
            if member == "files" or member.startswith("files-") and not member.endswith("-sig"):
                signed = subprocess.run([SIGN, "files", key, path, "--object", "list.%d" % index, "--files-key", member],
                                        stderr=subprocess.DEVNULL if not must_sign else None)
                if signed.returncode != 0 and must_sign:
                    raise SystemExit("signing %s failed" % path)


def main(out, www, setup_exe):
    os.makedirs(out, exist_ok=True)
    fx = Fixtures(www)
    catalog = [
        {"id": "RootFiles", "name": "Files in the platform folder", "default": True, "installPath": "\\",
         "files": fx.files("RootFiles", {"rootaddon.dll": "root addon", "rootaddon\\data.txt": "root data"})},
        {"id": "SubFiles", "installPath": "\\plugins\\sub",
         "files": fx.files("SubFiles", {"sub.dll": "sub addon 1", "lang\\en.txt": "english 1", "keep.txt": "kept"})},
        {"id": "Registering", "installer": "setup.cmd", "uninstallKey": UNINSTALL + "VelmoraFreshenRegistering",
         "files": fx.files("Registering", {"setup.cmd": registering_setup("VelmoraFreshenRegistering"),
                                           "payload.txt": "installed by its own installer"})},
        {"id": "Silent", "installer": "Setup.CMD", "uninstallKey": UNINSTALL + "VelmoraFreshenSilent",
         "files": fx.files("Silent", {"Setup.CMD": silent_setup("VelmoraFreshenSilent")})},
        {"id": "ExeInstaller", "installer": "VelmoraAddonSetup.exe",
         "files": fx.files("ExeInstaller", {"VelmoraAddonSetup.exe": open(setup_exe, "rb").read()})},
        {"id": "NoPath", "files": fx.files("NoPath", {"nopath.txt": "nowhere to go"})},
        {"id": "Unavailable", "files-a64": fx.files("Unavailable", {"arm.txt": "arm only"})},
        {"id": "ArchTool", "installPath": "\\arch",
         "files": fx.files("ArchTool", {"arch-base.txt": "base"}),
         "files-x64": fx.files("ArchTool", {"arch-x64.txt": "x64"}),
         "files-a64": fx.files("ArchTool", {"arch-a64.txt": "a64"})},
        {"id": "AgentTool", "matchArch": "agent", "installPath": "\\agent",
         "files-x86": fx.files("AgentTool", {"agent-x86.txt": "agent x86"}),
         "files-x64": fx.files("AgentTool", {"agent-x64.txt": "agent x64"})},
        {"id": "QtTool", "installPath": "\\qt", "installPath-qt6.8.3_x64": "\\qt683",
         "files": fx.files("QtTool", {"plain.txt": "no framework"}),
         "files-qt6.8.3_x64": fx.files("QtTool", {"qt.txt": "qt 6.8.3"})},
    ]
    write_signed(os.path.join(out, "addons.json"), catalog)

    v2 = [{"id": "SubFiles", "installPath": "\\plugins\\sub",
           "files": fx.files("SubFiles-v2", {"sub.dll": "sub addon 2", "new.txt": "new in 2", "keep.txt": "kept"})}]
    write_signed(os.path.join(out, "addons-v2.json"), v2)
    write_signed(os.path.join(out, "addons-other-key.json"), [dict(catalog[1])], OTHER)
    with open(os.path.join(out, "addons-no-list.json"), "w") as f:
        f.write('{"addons":[]}')

    def answer(name, answer_object):
        with open(os.path.join(out, "answer-%s.json" % name), "w", encoding="ascii") as f:
            json.dump(answer_object, f, ensure_ascii=True, separators=(",", ":"))

    def load(name):
        with open(os.path.join(out, name), encoding="ascii") as f:
            return json.load(f)

    answer("modify", {"addons": load("addons.json")})
    answer("other-key", {"addons": load("addons-other-key.json")})
    answer("no-list", {"addons": load("addons-no-list.json")})
    release = {"version": "1.0.0", "update": 1,
               "files": fx.files("release", {"addon-test-core.txt": "the release's own file"})}
    answer("install", {"release": release, "addons": load("addons.json")})

    # The signed Registering addon with its uninstallKey turned to another product's entry (the
    # signature covers only the file list), claiming that entry as made by its installer.
    other_entry = dict(next(a for a in load("addons.json")["list"] if a["id"] == "Registering"))
    other_entry["uninstallKey"] = UNINSTALL + "VelmoraFreshenOtherProduct"
    other_entry["createdUninstallKey"] = other_entry["uninstallKey"]
    with open(os.path.join(out, "addons-other-entry.json"), "w", encoding="ascii") as f:
        json.dump({"list": [other_entry]}, f, ensure_ascii=True, separators=(",", ":"))
    answer("other-entry", {"addons": load("addons-other-entry.json")})
    subprocess.run([SIGN, "files", KEY, os.path.join(out, "answer-install.json"), "--object", "release"], check=True)

    # Each refused value in an addon that is otherwise fine and validly signed.
    escape = fx.files("Escape", {"escape.txt": "must never be written"})
    cases = [
        ("id", "..\\Escape"), ("id", "Escape\\x"), ("id", "C:Escape"), ("id", "a&b"), ("id", ". "), ("id", ".."),
        ("id", "CON"), ("id", "x/y"), ("id", ""),
        ("path", "..\\escape.txt"), ("path", "C:\\escape.txt"), ("path", "\\escape.txt"), ("path", "\\\\server\\share\\escape.txt"),
        ("path", "\\\\?\\C:\\escape.txt"), ("path", "sub/../../escape.txt"), ("path", "escape.txt:stream"),
        ("path", "NUL.txt"), ("path", "sub\\..\\..\\escape.txt"),
        ("installPath", "\\..\\escape"), ("installPath", "escape"), ("installPath", "C:\\escape"),
        ("installPath", "\\sub\\..\\..\\escape"), ("installPath", "\\\\server\\escape"), ("installPath", "\\COM1"),
        ("installer", "..\\escape.txt"), ("installer", "C:\\Windows\\System32\\cmd.exe"), ("installer", "a&b.cmd"),
    ]
    with open(os.path.join(out, "confined.txt"), "w", encoding="utf-8") as listing:
        for n, (field, value) in enumerate(cases):
            addon = {"id": "Escape", "installPath": "\\escape", "files": [dict(f) for f in escape]}
            if field == "path":
                addon["files"][0]["path"] = value
            else:
                addon[field] = value
            # The signing tool may refuse a list with such a path: it then stays unsigned, and
            # the utility refuses it for that reason too.
            write_signed(os.path.join(out, "confined-%d.json" % n), [addon], must_sign=False)
            listing.write("%d\t%s\t%s\n" % (n, field, value))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3])
