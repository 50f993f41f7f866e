#!/usr/bin/env python3
"""Runs brantle (-kwS) and corvane on the same Kismet log and compares what
they wrote, network by network: the two programs share no code, so this is
what keeps their readers of one log telling one story.

    agreement.py --bin DIR --work DIR LOG [TRACK] [LOG [TRACK] ...]

A log is followed by its track where it has one (a .gps or .gpsxml file);
a .kismet database and a WiGLE CSV are their own tracks, and corvane gets an empty track for a
log without one. For every network both wrote, the SSID's bytes, the
privacy bit, the ad-hoc flag, the channel (wi-scan Channelbits against the
NS1 channel mask, and the mask's channel against LastChannel) and the
strongest signal must be the same. The differences the two formats make by
their own rules are allowed: a probe or data network's type (wi-scan calls
it ad-hoc, NS1 has flags of its own), a network on a channel the log never
learned (0, or -1 from airodump-ng), which brantle leaves out and corvane
writes with neither channel word, and positions (the centre of the box
against the NS1 best position). Every other network that only one program
wrote is a failure.
"""
import argparse
import gzip
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from log_runs import run, scratch_copies  # noqa: E402
from truth_check import ns1_networks, wiscan_networks  # noqa: E402





def own_track(path):
    """A .kismet database, or a WiGLE CSV (by its first line, gzip'd or
    not)."""
    if path.endswith(".kismet"):
        return True
    with open(path, "rb") as f:
        head = f.read(2)
    opener = gzip.open if head == b"\x1f\x8b" else open
    with opener(path, "rb") as f:
        return f.read(10) == b"WigleWifi-"


def log_kinds(path):
    """The network types of a log by BSSID, where its text names them."""
    kinds = {}
    data = open(path, "rb").read()
    if own_track(path):
        pass  # no types
    elif path.endswith(".csv"):
        for line in data.split(b"\n")[1:]:
            cols = line.split(b";")
            if len(cols) > 4:
                kinds[cols[3].strip().upper().decode("latin-1")] = cols[1]
    elif path.endswith(".netxml"):
        for m in re.finditer(rb'<wireless-network [^>]*type="([^"]*)"(.*?)'
                             rb'<BSSID>([^<]*)</BSSID>', data, re.S):
            kinds[m.group(3).strip().upper().decode("latin-1")] = m.group(1)
    return kinds


def compare(log, brantle, corvane, kinds):
    failures = []
    mine = {n[0]: n for n in brantle}
    theirs = {}
    for n in corvane:
        theirs.setdefault(n[0], n)
    for bssid in sorted(set(mine) | set(theirs)):
        b, c = mine.get(bssid), theirs.get(bssid)
        if b is None:
            if c[3] == 0 and c[8] == 0:
                continue  # a channel the log never learned
            failures.append("%s: %s only in corvane's NS1" % (log, bssid))
            continue
        if c is None:
            failures.append("%s: %s only in brantle's wi-scan" % (log, bssid))
            continue
        checks = [("SSID", b[1], c[1]), ("privacy", b[2], c[2]),
                  ("channel bits", b[3], c[3]),
                  ("signal", b[6], c[6])]
        # LastChannel is the number of the mask's channel; a 5 GHz channel
        # has no bit in either file.
        if c[3]:
            checks.append(("last channel", 1 << c[8], c[3]))
        kind = kinds.get(bssid, b"")
        if b"probe" not in kind and b"data" not in kind:
            checks.append(("ad-hoc flag", b[7], c[7]))
        for what, x, y in checks:
            if x != y:
                failures.append("%s: %s %s: brantle %r, corvane %r" %
                                (log, bssid, what, x, y))
    return failures, len(set(mine) & set(theirs))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("files", nargs="+")
    options = parser.parse_args()
    binary = os.path.abspath(options.bin)

    failures = []
    for folder, log, name, track in scratch_copies(options.work,
                                                   options.files):
        args = ["-kwS", name, "out.txt"]
        corvane_args = [name, "out.ns1"]
        if track:
            args.insert(2, "-g=" + track)
            corvane_args.insert(1, track)
        elif not own_track(log):
            open(os.path.join(folder, "empty.gps"), "wb").close()
            corvane_args.insert(1, "empty.gps")
        run(os.path.join(binary, "brantle"), args, folder)
        run(os.path.join(binary, "corvane"), corvane_args, folder)
        found, agreed = compare(
            name, wiscan_networks(os.path.join(folder, "out.txt")),
            ns1_networks(os.path.join(folder, "out.ns1")), log_kinds(log))
        failures += found
        print("%s: %d networks in both, %d differences" %
              (name, agreed, len(found)))
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
