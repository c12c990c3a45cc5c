#!/usr/bin/env python3
"""Compiles every source of the program and of pftool for Windows with
mingw-w64, syntax only: the same flags as the native build, the Windows
compiler and its headers, and the (portable) headers of Qt and the libraries
taken from this machine, searched after the Windows ones. There is no Qt for
mingw here, so nothing is linked; it catches code that does not compile for
Windows (the #ifdef _WIN32 branches, POSIX-only calls).

windows_syntax.py COMPILE_COMMANDS.json CXX SHIM_DIR
"""
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# Headers that sit directly in /usr/include, which cannot be searched whole
# without glibc's headers shadowing the Windows ones.
SINGLE_HEADERS = ["minizip", "zlib.h", "zconf.h", "pugixml.hpp", "pugiconfig.hpp"]
SKIPPED_PARTS = ("/tests/", "/fuzz/", "/bench/", "/tools/distcheck/", "_autogen/")


def flags_for_windows(args):
    out = []
    it = iter(args[1:])
    for a in it:
        if a in ("-o", "-MF", "-MT", "-c"):
            next(it, None)
        elif a in ("-MD", "-fPIC") or a.startswith("-O"):
            continue
        elif a == "-isystem":
            out += ["-idirafter", next(it)]
        elif a.startswith("-I/usr/"):
            out += ["-idirafter", a[2:]]
        else:
            out.append(a)
    return out


def main():
    commands, cxx, shim = sys.argv[1:4]
    os.makedirs(shim, exist_ok=True)
    for name in SINGLE_HEADERS:
        src, dst = os.path.join("/usr/include", name), os.path.join(shim, name)
        if os.path.exists(src) and not os.path.lexists(dst):
            os.symlink(src, dst)
    jobs = []
    for entry in json.load(open(commands)):
        f = entry["file"]
        if any(p in f for p in SKIPPED_PARTS):
            continue
        args = shlex.split(entry["command"])
        cmd = [cxx, "-fsyntax-only", "-Wall"] + flags_for_windows(args) + ["-idirafter", shim, f]
        jobs.append((f, cmd, entry["directory"]))
    if not jobs:
        print("no sources in", commands)
        return 1

    def run(job):
        f, cmd, cwd = job
        r = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)
        return f, r.returncode, r.stderr

    failed = 0
    with ThreadPoolExecutor(max_workers=4) as pool:
        for f, rc, err in pool.map(run, jobs):
            if rc != 0:
                failed += 1
                print(f"{f}:\n{err}")
    print(f"{len(jobs) - failed} of {len(jobs)} sources compile for Windows")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
