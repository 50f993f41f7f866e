#!/usr/bin/env python3
"""Times corvane and brantle (-kwS, -kwT) on a long survey's .kismet
database against the floor: SQLite's own reading of the columns they read.

    kismetdb_floor.py [--bin DIR] [--work DIR] [--copies N] [--runs R]
                      [--reference DIR]

The database is made once by gen_kismetdb.py from the 2025 sample in
tests/samples (2,048 copies by default: 16,384 devices, 10,240 access
points, 294,912 packets, about 300 MB). The floor is the sqlite3 program
reading every device record and the packets' columns to /dev/null. The runs
take turns, floor and program, R times; the table gives the medians, their
ratio, and the peak resident set of each program (GNU time). With
--reference DIR the programs of another build are timed the same way, and
every output of both builds must be byte for byte the same.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "tests", "samples", "kismet-2025-09-R1",
                      "survey-virtualgps.kismet")
FLOOR_SQL = ["select device from devices",
             "select ts_sec, ts_usec, sourcemac, destmac, transmac, "
             "frequency, devkey, lat, lon, alt, signal from packets"]


def timed(command, cwd):
    """Seconds and peak resident kilobytes of one run."""
    peak = os.path.join(cwd, "peak.txt")
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        status = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", peak] +
                                 command, cwd=cwd, stdout=null,
                                 stderr=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit("%s exited with %d" % (" ".join(command), status))
    with open(peak) as f:
        return seconds, int(f.read().split()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", default=os.path.join(HERE, "..", "build",
                                                      "bin"))
    parser.add_argument("--work", default=os.path.join(HERE, "..", "build",
                                                       "bench-kismetdb"))
    parser.add_argument("--copies", type=int, default=2048)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--reference")
    options = parser.parse_args()
    os.makedirs(options.work, exist_ok=True)
    database = os.path.join(options.work, "big-%d.kismet" % options.copies)
    if not os.path.exists(database):
        subprocess.check_call([sys.executable,
                               os.path.join(HERE, "gen_kismetdb.py"), SAMPLE,
                               database + ".part", str(options.copies)])
        os.rename(database + ".part", database)
    floor = ["sqlite3", database] + FLOOR_SQL
    builds = [("", os.path.abspath(options.bin))]
    if options.reference:
        builds.append((" (reference)", os.path.abspath(options.reference)))
    runs = [("corvane", [database, "out.ns1"], "out.ns1"),
            ("brantle -kwS", ["-kwS", database, "out.txt"], "out.txt"),
            ("brantle -kwT", ["-kwT", database, "out.txt"], "out.txt")]
    print("%s: %.0f MB; %d runs each, taking turns with the floor, median" %
          (os.path.basename(database), os.path.getsize(database) / 1e6,
           options.runs))
    print("| program | build | seconds | floor seconds | x floor | peak MB |")
    print("|---|---|---|---|---|---|")
    for name, args, output in runs:
        outputs = []
        for label, bin_dir in builds:
            program = os.path.join(bin_dir, name.split()[0])
            mine, floors, peaks = [], [], []
            for _ in range(options.runs):
                seconds, peak = timed([program] + args, options.work)
                mine.append(seconds)
                peaks.append(peak)
                floors.append(timed(floor, options.work)[0])
            with open(os.path.join(options.work, output), "rb") as f:
                outputs.append(f.read())
            print("| %s | %s | %.2f | %.2f | %.2f | %.1f |" % (
                name, "reference" if label else "this",
                statistics.median(mine), statistics.median(floors),
                statistics.median(m / f for m, f in zip(mine, floors)),
                max(peaks) / 1024))
        if len(outputs) > 1 and outputs[0] != outputs[1]:
            sys.exit("%s: the outputs of the two builds differ" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
