#!/usr/bin/env python3
"""Converts sample logs with brantle's NetStumbler 0.4.0 layout (-n=0.4.0,
-kwT and -kwS) and reads every line as the readers of NetStumbler text
files that people use today read it; fails on any line one of them would
skip or misread.

    reader_rules.py --bin DIR --work DIR LOG [TRACK] [LOG [TRACK] ...]

The readers' rules (../shared facts, gathered from their sources):
- a maintained Windows survey tool takes a line only with exactly 13 tab
  fields: flags from field 9 (hexadecimal), SSID and BSSID from inside
  their parentheses (two characters cut at each end), the signal from the
  second number of field 7, the channel from field 13;
- GPSBabel 1.7's netstumbler reader: latitude and longitude from fields 1
  and 2, SSID and BSSID from fields 3 and 5, the channel from field 13 and
  the data rate from field 12, both by atoi;
- NetStumbler::Stumbler (Perl): the BSSID's parenthesis right after the
  tab, the three bracketed numbers word characters (no minus sign), Flags,
  Channelbits, BcnIntvl, DataRate and LastChannel decimal digits.
Each line must also hold what the same run without the option writes at the
same place (position, SSID, BSSID, time), and its channel number must be
the one its channel bits name.
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from log_runs import run, scratch_copies  # noqa: E402

PERL_LINE = re.compile(
    rb"^[NS] [\d.]+\t[EW] [\d.]+\t\( .* \)\t\w[\w-]*\t\( [0-9a-f:]+ \)\t"
    rb"\d\d:\d\d:\d\d \(GMT\)\t\[ \w+ \w+ \w+ \]\t# \( .* \)\t\d+\t\d+\t\d+\t"
    rb"\d+\t\d+$")
HEADER = {"T": [b"# $Creator: Network Stumbler Version 0.4.0",
                b"# $Format: wi-scan with extensions"],
          "S": [b"# $Creator: Network Stumbler Version 0.4.0",
                b"# $Format: wi-scan summary with extensions"]}
COLUMNS = (b"# Latitude\tLongitude\t( SSID )\tType\t( BSSID )\tTime (GMT)\t"
           b"[ SNR Sig Noise ]\t# ( Name )\tFlags\tChannelbits\tBcnIntvl\t"
           b"DataRate\tLastChannel")




def atoi(text):
    m = re.match(rb"\s*([+-]?\d+)", text)
    return int(m.group(1)) if m else 0


def check(name, data, plain, mode):
    """The failures of the 0.4.0 file \\p data against the readers' rules and
    the 0.3.30 file \\p plain of the same run."""
    failures = []
    if not data.endswith(b"\r\n") or data.count(b"\n") != data.count(b"\r\n"):
        failures.append("%s: a line does not end with CR LF" % name)
    lines = data.split(b"\r\n")[:-1]
    if lines[:2] != HEADER[mode] or lines[2:3] != [COLUMNS] or \
            not lines[3].startswith(b"# $DateGMT: "):
        failures.append("%s: header %r" % (name, lines[:4]))
    records = lines[4:]
    plain_records = [l.rstrip(b"\r") for l in plain.split(b"\n")[4:] if l]
    if len(records) != len(plain_records):
        failures.append("%s: %d lines, %d without -n=0.4.0" %
                        (name, len(records), len(plain_records)))
    for number, (line, before) in enumerate(zip(records, plain_records), 5):
        where = "%s line %d" % (name, number)
        fields = line.split(b"\t")
        # The survey tool: exactly 13 fields, or the line is skipped.
        if len(fields) != 13:
            failures.append("%s: %d fields" % (where, len(fields)))
            continue
        bssid = fields[4][2:-2]
        if fields[2][:2] != b"( " or fields[2][-2:] != b" )" or \
                fields[4][:2] != b"( " or fields[4][-2:] != b" )":
            failures.append("%s: SSID or BSSID not in parentheses" % where)
        try:
            int(fields[8], 16)
        except ValueError:
            failures.append("%s: flags %r" % (where, fields[8]))
        triple = fields[6][2:-2].split(b" ")
        if fields[6][:2] != b"[ " or len(triple) != 3 or \
                not all(re.fullmatch(rb"-?\d+", t) for t in triple):
            failures.append("%s: signal triple %r" % (where, fields[6]))
        # GPSBabel: the position, the data rate and the channel by atoi.
        for field, hemispheres in ((fields[0], b"NS"), (fields[1], b"EW")):
            if field[:1] not in (hemispheres[:1], hemispheres[1:]) or \
                    not re.fullmatch(rb"\d+\.\d+", field[2:]):
                failures.append("%s: position %r" % (where, field))
        channel, bits = atoi(fields[12]), int(fields[9], 16) \
            if re.fullmatch(rb"[0-9a-f]{8}", fields[9]) else None
        if bits is None:
            failures.append("%s: channel bits %r" % (where, fields[9]))
        elif bits and bits != 1 << channel:
            failures.append("%s: channel %d under bits %r" %
                            (where, channel, fields[9]))
        if not fields[11].isdigit():
            failures.append("%s: data rate %r" % (where, fields[11]))
        # NetStumbler::Stumbler's line shape.
        if not PERL_LINE.match(line):
            failures.append("%s: not the Perl module's line shape" % where)
        # The record of the 0.3.30 line at the same place.
        old = before.split(b"\t")
        if len(old) < 6 or old[:3] != fields[:3] or old[5] != fields[5] or \
                old[4].strip()[2:-2] != bssid:
            failures.append("%s: not the record of the line without "
                            "-n=0.4.0" % where)
        if old[3] == b"BBS" and fields[3] != b"BSS":
            failures.append("%s: type %r" % (where, fields[3]))
    return failures, len(records)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("files", nargs="+")
    options = parser.parse_args()
    brantle = os.path.join(os.path.abspath(options.bin), "brantle")

    failures = []
    for folder, _, name, track in scratch_copies(options.work, options.files):
        extra = ["-g=" + track] if track else []
        for mode in "TS":
            run(brantle, ["-kw" + mode, name] + extra + ["plain.txt"], folder)
            run(brantle, ["-kw" + mode, name] + extra +
                ["-n=0.4.0", "ns040.txt"], folder)
            read = lambda f: open(os.path.join(folder, f), "rb").read()
            found, lines = check("%s -kw%s" % (name, mode), read("ns040.txt"),
                                 read("plain.txt"), mode)
            failures += found
            print("%s -kw%s: %d lines, %d failures" %
                  (name, mode, lines, len(found)))
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
