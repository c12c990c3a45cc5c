#!/usr/bin/env python3
"""Share of the words of a reference PDF found in ours: same text, same page,
within a tolerance of its place (both PDFs read with pdftotext -bbox).

    fidelity.py REFERENCE.pdf OURS.pdf [--mm 3] [--list]
"""
import re
import subprocess
import sys
from collections import defaultdict

WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>')
PAGE = re.compile(r'<page ')


def words(path):
    html = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True, text=True, check=True).stdout
    out = []
    page = 0
    for line in html.splitlines():
        if PAGE.search(line):
            page += 1
        m = WORD.search(line)
        if m:
            x0, y0, x1, y1 = map(float, m.groups()[:4])
            text = m.group(5).replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"')
            out.append((page, text, (x0 + x1) / 2, (y0 + y1) / 2, x0, y0))
    return out


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    tol_mm = 3.0
    if "--mm" in sys.argv:
        tol_mm = float(sys.argv[sys.argv.index("--mm") + 1])
        args = [a for a in args if a != sys.argv[sys.argv.index("--mm") + 1]]
    tol = tol_mm * 72 / 25.4
    ref, ours = words(args[0]), words(args[1])
    index = defaultdict(list)
    for w in ours:
        index[(w[0], w[1])].append(w)
    found = 0
    misses = []
    worst = 0.0
    for w in ref:
        best = min((max(abs(w[2] - o[2]), abs(w[3] - o[3])) for o in index[(w[0], w[1])]), default=None)
        if best is not None and best <= tol:
            found += 1
            worst = max(worst, best)
        else:
            misses.append((w, best))
    share = found / len(ref) if ref else 1.0
    print(f"words {len(ref)} found {found} share {share:.4f} worst {worst * 25.4 / 72:.2f} mm")
    if "--list" in sys.argv:
        for w, best in misses:
            d = "none" if best is None else f"{best * 25.4 / 72:.1f} mm"
            print(f"  p{w[0]} {w[1]!r} at ({w[4]:.1f},{w[5]:.1f}) nearest {d}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
