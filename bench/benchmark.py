#!/usr/bin/env python3
"""Times the three converters on synthetic surveys against a copying floor.

    benchmark.py [--bin DIR] [--networks N] [--points P] [--runs R]
                 [--work DIR] [--only PROGRAM] [--markdown]
                 [--reference DIR] [--wide]
    benchmark.py --check [--bin DIR] [--work DIR]

For every program and mode the survey of the given size (and one twice as
large, for the scaling ratio) is converted R times. The floor is `cat` of the
same input files into one file, timed the same way, so that the ratio holds
on any machine. Peak memory is the operating system's maximum resident set
of the run. The console share is how much slower a run is with its standard
output on a terminal than with it on /dev/null.

--reference DIR runs the programs of another build (the build before a
change) on the same surveys and compares every output file byte for byte;
the column "same" says whether all of a run's outputs were identical at
both sizes. --wide adds a survey whose log is ten times its track
(10 x NETWORKS networks, POINTS / 10 points) and measures the peak memory of
every run on it: a log is streamed, so the peak stays near that of the
track.

--check converts a small survey the same way and compares every output file
byte for byte with what the survey must give, computed here from the
generator's values and the formats alone.
"""
import argparse
import os
import pty
import re
import statistics
import subprocess
import sys
import threading
import time

TIME = "/usr/bin/time"  # GNU time, for the peak resident set
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "tools"))

import gen_survey  # noqa: E402


def configurations():
    """(program, mode, arguments, inputs, outputs) of every measured run."""
    runs = [("siftel", "split", ["survey-wiscan.txt", "all.txt", "nogps.txt"],
             ["survey-wiscan.txt"], ["all.txt", "nogps.txt"]),
            ("corvane", "csv+gps", ["survey.csv", "survey.gps", "out.ns1"],
             ["survey.csv", "survey.gps"], ["out.ns1"])]
    runs += [("corvane", "netxml+gpsxml",
              ["survey.netxml", "survey.gpsxml", "out.ns1"],
              ["survey.netxml", "survey.gpsxml"], ["out.ns1"]),
             ("corvane", "kismet", ["survey.kismet", "out.ns1"],
              ["survey.kismet"], ["out.ns1"]),
             ("corvane", "wiglecsv", ["survey.wiglecsv", "out.ns1"],
              ["survey.wiglecsv"], ["out.ns1"])]
    for kind, track in (("csv", "gps"), ("xml", "gps"), ("network", "gps"),
                        ("netxml", "gpsxml"), ("kismet", None),
                        ("wiglecsv", None)):
        for mode in ("X", "T", "S"):
            log = "survey." + kind
            if track:
                runs.append(("brantle", "-kw%s %s+%s" % (mode, kind, track),
                             ["-kw" + mode, log, "-g=survey." + track,
                              "out.txt"],
                             [log, "survey." + track], ["out.txt"]))
            else:
                runs.append(("brantle", "-kw%s %s" % (mode, kind),
                             ["-kw" + mode, log, "out.txt"], [log],
                             ["out.txt"]))
    return runs


def survey(work, networks, points):
    """The folder of a generated survey, made once per size."""
    folder = os.path.join(work, "survey-%d-%d" % (networks, points))
    if not os.path.exists(os.path.join(folder, "done-3")):
        gen_survey.main(folder, networks, points)
        open(os.path.join(folder, "done-3"), "w").close()
    return folder


def run_once(command, cwd, console):
    """Seconds, peak resident kilobytes and exit status of one run.

    The peak comes from GNU time, whose own small child becomes the program:
    a child forked from this Python process would count Python's memory."""
    reader = None
    if console == "tty":
        master, slave = pty.openpty()
        out = slave

        def drain():
            try:
                while os.read(master, 1 << 16):
                    pass
            except OSError:
                pass

        reader = threading.Thread(target=drain)
        reader.start()
    elif console == "null":
        out = os.open(os.devnull, os.O_WRONLY)
    else:
        out = os.open(os.path.join(cwd, console),
                      os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    peak_file = os.path.join(cwd, "peak.txt")
    start = time.perf_counter()
    status = subprocess.call([TIME, "-f", "%M", "-o", peak_file] + command,
                             cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                             stderr=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    os.close(out)
    if reader:
        reader.join()
        os.close(master)
    with open(peak_file) as peak:
        kilobytes = int(peak.read().split()[-1])
    return seconds, kilobytes, status


def timed(command, cwd, runs, console):
    results = [run_once(command, cwd, console) for _ in range(runs)]
    failed = [r[2] for r in results if r[2] != 0]
    if failed:
        sys.exit("%s exited with %d" % (" ".join(command), failed[0]))
    return (statistics.median(r[0] for r in results),
            max(r[1] for r in results))


def size_of(folder, names):
    return sum(os.path.getsize(os.path.join(folder, n)) for n in names)


def measure(bin_dir, folder, config, runs, console="console.out",
            reference=None):
    program, _, args, inputs, outputs = config
    command = [os.path.join(bin_dir, program)] + args
    seconds, peak = timed(command, folder, runs, console)
    same = None
    if reference:
        mine = [open(os.path.join(folder, o), "rb").read() for o in outputs]
        timed([os.path.join(reference, program)] + args, folder, 1, "null")
        theirs = [open(os.path.join(folder, o), "rb").read() for o in outputs]
        same = mine == theirs
    floor, _ = timed(["sh", "-c", "cat %s > floor.out" % " ".join(inputs)],
                     folder, runs, "null")
    return {"seconds": seconds, "peak": peak, "floor": floor, "same": same,
            "input": size_of(folder, inputs), "output": size_of(folder, outputs)}


def benchmark(options):
    small = survey(options.work, options.networks, options.points)
    large = survey(options.work, 2 * options.networks, 2 * options.points)
    wide = (survey(options.work, 10 * options.networks, options.points // 10)
            if options.wide else None)
    rows = []
    for config in configurations():
        if options.only and config[0] != options.only:
            continue
        n = measure(options.bin, small, config, options.runs,
                    reference=options.reference)
        twice = measure(options.bin, large, config, options.runs,
                        reference=options.reference)
        command = [os.path.join(options.bin, config[0])] + config[2]
        on_tty, _ = timed(command, small, options.runs, "tty")
        on_null, _ = timed(command, small, options.runs, "null")
        mb = n["input"] / 1e6
        rows.append([config[0], config[1], "%.1f" % mb,
                     "%.1f" % (n["output"] / 1e6), "%.2f" % n["seconds"],
                     "%.0f" % (mb / n["seconds"]),
                     "%.1f" % (n["seconds"] / n["floor"]),
                     "%.2f" % (twice["seconds"] / n["seconds"]),
                     "%.1f" % (n["peak"] / 1024),
                     "%.1f" % (twice["peak"] / 1024),
                     "%.2f" % (n["peak"] * 1024 / n["input"]),
                     "%.0f %%" % max(0.0, 100 * (on_tty - on_null) / on_tty)])
        if options.reference:
            rows[-1].append("yes" if n["same"] and twice["same"] else "NO")
        if options.wide:
            wide_run = measure(options.bin, wide, config, 1)
            rows[-1] += ["%.1f" % (wide_run["input"] / 1e6),
                         "%.1f" % (wide_run["peak"] / 1024)]
        print("  measured %s %s" % (config[0], config[1]), file=sys.stderr)
    header = ["program", "mode", "input MB", "output MB", "median s", "MB/s",
              "x floor", "2n/n", "peak MB", "peak 2n MB", "peak/input",
              "console"]
    if options.reference:
        header.append("same")
    if options.wide:
        header += ["wide input MB", "wide peak MB"]
    print("%d networks, %d track points; %d runs each, median" %
          (options.networks, options.points, options.runs))
    if options.wide:
        print("wide: %d networks, %d track points, one run" %
              (10 * options.networks, options.points // 10))
    if options.markdown:
        print("| " + " | ".join(header) + " |")
        print("|" + "---|" * len(header))
        for row in rows:
            print("| " + " | ".join(row) + " |")
    else:
        widths = [max(len(r[i]) for r in rows + [header])
                  for i in range(len(header))]
        for row in [header] + rows:
            print("  ".join(c.rjust(w) for c, w in zip(row, widths)))


# --- the outputs a generated survey must give ------------------------------

def coordinate_text(magnitude):
    """A coordinate column: ten significant digits padded to ten characters,
    or fixed notation with ten digits where the short form has no point or
    an exponent."""
    short = "%.10g" % magnitude
    if "." not in short or "e" in short:
        whole = "%.0f" % magnitude
        decimals = max(1, 9 - sum(c.isdigit() for c in whole))
        return "%.*f" % (decimals, magnitude)
    return short.ljust(10, "0")


def wiscan_line(mode, lat, lon, network, signal, noise):
    kind = network["type"]
    flags = (1 if kind == "infrastructure" else 2 + (8 if kind == "probe" else 0))
    flags += 16 if network["wep"] == "Yes" else 0
    line = "%s %s\t%s %s\t( %s )\t%s\t ( %s )\t%s (GMT)\t[ %d %d %d ]" % (
        "S" if lat < 0 else "N", coordinate_text(abs(lat)),
        "W" if lon < 0 else "E", coordinate_text(abs(lon)),
        network["ssid"], "BBS" if kind == "infrastructure" else "ad-hoc",
        network["bssid"].lower(), network["time"], signal - noise, signal,
        noise)
    if mode == "X":
        return line + "\n"
    line += "\t# (  )\t%04x\t%04x\t100" % (flags, 1 << network["channel"])
    return line + ("\r\n" if mode == "T" else "\n")


def expected_wiscan(mode, kind, networks, track):
    end = "\r\n" if mode == "T" else "\n"
    text = ["# $Creator: Network Stumbler Version 0.3.30\n"]
    text.append({"X": "# $Format: wi-scan",
                 "T": "# $Format: wi-scan with extensions",
                 "S": "# $Format: wi-scan summary with extensions"}[mode] + end)
    columns = ("# Latitude\tLongitude\t( SSID )\tType\t( BSSID )\tTime (GMT)"
               "\t[ SNR Sig Noise ]")
    if mode != "X":
        columns += "\t# ( Name )\tFlags\tChannelbits\tBcnIntvl"
    text.append(columns + end)
    if kind == "kismet":  # access points only, in the order of first time
        networks = [n for n in networks if n["type"] != "probe"]
    first = gen_survey.START + (networks[0]["number"] if kind == "kismet" else 0)
    text.append("# $DateGMT: %s%s" % (time.strftime(
        "%Y-%m-%d", time.gmtime(first)), end))
    for network in networks:
        points = track.get(network["bssid"], [])
        if kind == "kismet":  # packets carry no noise
            points = [(a, o, sig, 0) for (a, o, sig, _) in points]
        if kind == "csv":
            signal, noise = 70, 45  # the log's own best signal and noise
        elif kind in ("netxml", "kismet"):
            signal, noise = -50, -95  # snr-info, and the device record
        elif points:
            signal, noise = points[0][2], points[0][3]
        else:
            signal, noise = 0, 0
        lat = (network["minLat"] + network["maxLat"]) / 2.0
        lon = (network["minLon"] + network["maxLon"]) / 2.0
        text.append(wiscan_line(mode, lat, lon, network, signal, noise))
        if mode != "S":
            for (plat, plon, psignal, pnoise) in points:
                text.append(wiscan_line(mode, plat, plon, network, psignal,
                                        pnoise))
    return "".join(text).encode()


def expected_wiglecsv_wiscan(mode, folder):
    """The wi-scan of the survey's WiGLE CSV: its networks in the order of
    their first rows, each at the centre of its rows' box with their
    strongest signal, and for -kwX and -kwT a line at each row."""
    import ns1_expected
    end = "\r\n" if mode == "T" else "\n"
    networks = ns1_expected.wiglecsv_networks(
        os.path.join(folder, "survey.wiglecsv"))
    first = min(seen[0] for _, seen, _ in networks)
    text = [expected_wiscan(mode, "wiglecsv", [], {}).decode().rsplit(
        "# $DateGMT", 1)[0]]
    text.append("# $DateGMT: %s%s" % (time.strftime(
        "%Y-%m-%d", time.gmtime(first)), end))
    for c, seen, points in networks:
        network = {"type": c[1].decode(), "wep": c[7].decode(),
                   "ssid": c[2].decode(), "bssid": c[3].decode(),
                   "time": time.strftime("%H:%M:%S", time.gmtime(seen[0])),
                   "channel": int(c[5])}
        lat = (float(c[18]) + float(c[22])) / 2.0
        lon = (float(c[19]) + float(c[23])) / 2.0
        text.append(wiscan_line(mode, lat, lon, network, int(c[16]), 0))
        if mode != "S":
            for p in points:
                text.append(wiscan_line(mode, p[2], p[3], network, p[7], 0))
    return "".join(text).encode()


def read_track(folder, name="survey.gps"):
    """The generated track's points by BSSID, in file order."""
    track = {}
    with open(os.path.join(folder, name)) as gps:
        for line in gps:
            if "<gps-point" not in line:
                continue
            values = dict(re.findall(r'([a-z_-]+)="([^"]*)"', line))
            signal = values.get("signal", values.get("signal_dbm", "0"))
            noise = values.get("noise", values.get("noise_dbm", "0"))
            track.setdefault(values["bssid"], []).append(
                (float(values["lat"]), float(values["lon"]), int(signal),
                 int(noise)))
    return track


def expected_split(folder):
    lines = open(os.path.join(folder, "survey-wiscan.txt"), "rb").read()
    lines = lines.split(b"\n")[:-1]
    return {"all.txt": b"".join(l + b"\n" for l in lines
                                if b"N 0.0000000" not in l),
            "nogps.txt": b"".join(l + b"\n" for l in lines
                                  if b"0.0000000" in l)}


def check(options):
    import ns1_expected
    folder = survey(options.work, 300, 3000)
    networks = gen_survey.networks_as_read(300)
    track = read_track(folder)
    newcore_track = read_track(folder, "survey.gpsxml")
    failures = 0
    for config in configurations():
        program, mode, args, _, outputs = config
        for name in outputs:
            path = os.path.join(folder, name)
            if os.path.exists(path):
                os.remove(path)
        command = [os.path.join(options.bin, program)] + args
        _, _, status = run_once(command, folder, "console.out")
        if program == "siftel":
            expected = expected_split(folder)
        elif program == "corvane":
            ns1_expected.main(*[os.path.join(folder, a) for a in args[:-1]],
                              os.path.join(folder, "expected.ns1"))
            expected = {"out.ns1": open(os.path.join(folder, "expected.ns1"),
                                        "rb").read()}
        elif args[1].endswith(".wiglecsv"):
            expected = {"out.txt": expected_wiglecsv_wiscan(args[0][-1],
                                                            folder)}
        else:
            kind = args[1].split(".")[1]
            expected = {"out.txt": expected_wiscan(
                args[0][-1], kind, networks,
                track if kind in ("csv", "xml", "network") else newcore_track)}
        problems = ["exit status %d" % status] if status else []
        for name, content in expected.items():
            written = open(os.path.join(folder, name), "rb").read()
            if written != content:
                problems.append("%s differs (%d bytes, %d expected)" %
                                (name, len(written), len(content)))
        print("%-8s %-18s %s" % (program, mode,
                                 "; ".join(problems) if problems else "ok"))
        failures += bool(problems)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", default=os.path.join(HERE, "..", "build",
                                                      "bin"))
    parser.add_argument("--networks", type=int, default=100000)
    parser.add_argument("--points", type=int, default=1000000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--work", default=os.path.join(HERE, "..", "build",
                                                       "bench"))
    parser.add_argument("--only", choices=["brantle", "corvane", "siftel"])
    parser.add_argument("--markdown", action="store_true")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--reference")
    parser.add_argument("--wide", action="store_true")
    options = parser.parse_args()
    options.bin = os.path.abspath(options.bin)
    if options.reference:
        options.reference = os.path.abspath(options.reference)
    os.makedirs(options.work, exist_ok=True)
    if options.check:
        return check(options)
    benchmark(options)
    return 0


if __name__ == "__main__":
    sys.exit(main())
