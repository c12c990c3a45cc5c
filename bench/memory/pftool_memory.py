#!/usr/bin/env python3
"""Memory of one `pftool report` process over many profiles: polls /proc while it
runs and prints its resident and anonymous (heap) memory as the 1st, 10th, 100th
and 1,000th PDF lands, with the growth since the 10th.
    pftool_memory.py PFTOOL INPUT_FOLDER OUTPUT_FOLDER [--jobs N]
The input should hold more profiles than the last mark, so that the process is
still running when the last PDF of interest appears."""
import os
import subprocess
import sys
import time

MARKS = (1, 10, 100, 1000)


def status(pid):
    """VmRSS and the anonymous memory (heap, thread arenas) of `pid`, in KB."""
    rss = anon = None
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
            elif line.startswith("RssAnon:"):
                anon = int(line.split()[1])
    return rss, anon


def main():
    pftool, src, out, *rest = sys.argv[1:]
    proc = subprocess.Popen([pftool, "report", "-o", out, *rest, src],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = {}
    marks = list(MARKS)
    while marks and proc.poll() is None:
        try:
            done = sum(1 for e in os.scandir(out) if e.name.endswith(".pdf"))
            sample = status(proc.pid)
        except (FileNotFoundError, ProcessLookupError):
            time.sleep(0.001)
            continue
        while marks and done >= marks[0]:
            seen[marks.pop(0)] = (done, *sample)
        time.sleep(0.001)
    proc.wait()
    base = seen.get(10) or next(iter(seen.values()))
    print("  PDFs (seen)   RSS KB  growth  anon KB  growth")
    for mark, (done, rss, anon) in seen.items():
        print(f"{mark:6d} ({done:4d}) {rss:8d} {rss - base[1]:+7d} {anon:8d} {anon - base[2]:+7d}")
    if marks:
        print("the process ended before", ", ".join(map(str, marks)), "PDFs were seen")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
