#!/usr/bin/env python3
"""The committed template and its readable parts are what make_template.py makes.

    check_template.py TEMPLATE_FOLDER WORK_FOLDER
"""
import os
import subprocess
import sys
import zipfile

here, work = sys.argv[1], sys.argv[2]
os.makedirs(work, exist_ok=True)
subprocess.run([sys.executable, os.path.join(here, "make_template.py"), work], check=True, stdout=subprocess.DEVNULL)


def parts(path):
    with zipfile.ZipFile(path) as z:
        return [(i.filename, i.date_time, z.read(i)) for i in z.infolist()]


problems = []
committed, made = parts(os.path.join(here, "Template_rep.xltx")), parts(os.path.join(work, "Template_rep.xltx"))
if [p[:2] for p in committed] != [p[:2] for p in made]:
    problems.append("the parts or their order differ: %s against %s" % ([p[0] for p in committed], [p[0] for p in made]))
for (name, _, a), (_, _, b) in zip(committed, made):
    if a != b:
        problems.append("%s differs from what the script makes" % name)
    src = os.path.join(here, "src", name)
    if not os.path.isfile(src) or open(src, "rb").read() != b:
        problems.append("src/%s differs from what the script makes" % name)
for p in problems:
    print(p)
if problems:
    print("run: python3 Template_rep/make_template.py")
sys.exit(1 if problems else 0)
