#!/usr/bin/env python3
"""Converts a sample survey with brantle and corvane and compares what they
wrote with what the capture really held (the sample's truth.json).

    truth_check.py --bin DIR --truth truth.json --work DIR LOG [TRACK]

brantle's summary (-kwS) and corvane's NS1 file are parsed back. Every
network of the truth whose channel the log knows (channels 1 to 14 in every
log; 5 GHz too in a .kismet database, which has the frequency, where
airodump-ng writes -1 or 0) must appear exactly once in each, with its
BSSID, the bytes of its SSID, its privacy flag, its channel (the 2.4 GHz
bit, none on 5 GHz; corvane's LastChannel the number) and the centre of its
box within 1e-5 degrees (the files hold C floats). brantle must write no
other network: a channel the log does not know leaves a network out.
corvane writes every network of the log; one whose channel the log does
not know is placed like the others but not compared.
Without TRACK, corvane gets an empty track. A .kismet database is its own
track, and so is a WiGLE CSV (--wiglecsv), whose boxes are those of its rows
with a fix, whose names come from beacons alone and which holds no ad-hoc
network (Kismet writes access points); --privacy-lost names what the log's
writer wrote as open. A .kismet database's GPS may have stood still (--fixed-position LAT LON), and then
every network must stand there instead of at the centre of its box. Where a
database's positions run ahead of the capture's stops (a replay started
after its GPS), --database-box takes each network's box from the database
itself: its device's, or where the device has none (an ad-hoc network from
2021 on), that of the packets of its beacons with a fix. --signal also
compares the strongest signal and the ad-hoc flag.
"""
import argparse
import json
import os
import shutil
import sqlite3
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from log_runs import run  # noqa: E402
import ns1_expected  # noqa: E402

TOLERANCE = 1e-5


def database_boxes(path):
    """Each device's box in the database, by MAC: its own, or else that of
    its packets and of the beacons that name it as their BSSID (address 3),
    those with a fix."""
    db = sqlite3.connect("file:%s?immutable=1" % path, uri=True)
    version = db.execute("SELECT db_version FROM KISMET").fetchone()[0]
    scale = 1e-5 if version < 5 else 1.0
    boxes = {}
    for mac, a, b, c, d in db.execute(
            "SELECT devmac, min_lat, min_lon, max_lat, max_lon FROM devices"):
        boxes[mac.upper()] = [v * scale for v in (a, b, c, d)]
    heard = {}
    for source, lat, lon, dlt, packet in db.execute(
            "SELECT sourcemac, lat, lon, dlt, packet FROM packets"):
        if lat == 0 and lon == 0:
            continue
        macs = {source.upper()}
        frame = packet[2] | packet[3] << 8 if dlt in (127, 192) else 0
        if len(packet) >= frame + 24 and packet[frame] == 0x80:
            macs.add(":".join("%02X" % b for b in packet[frame + 16:frame + 22]))
        for mac in macs:
            heard.setdefault(mac, []).append((lat * scale, lon * scale))
    for mac, box in boxes.items():
        if box == [0, 0, 0, 0] and mac in heard:
            lats = [p[0] for p in heard[mac]]
            lons = [p[1] for p in heard[mac]]
            boxes[mac] = [min(lats), min(lons), max(lats), max(lons)]
    return boxes


def wiscan_networks(path):
    """(bssid, ssid bytes, privacy, channel bits, lat, lon, signal, ad-hoc)
    of each line."""
    found = []
    for line in open(path, "rb").read().split(b"\n"):
        if not line or line.startswith(b"#"):
            continue
        cols = line.rstrip(b"\r").split(b"\t")
        lat = float(cols[0][2:]) * (-1 if cols[0][:1] == b"S" else 1)
        lon = float(cols[1][2:]) * (-1 if cols[1][:1] == b"W" else 1)
        ssid = cols[2][2:-2]  # "( name )"
        bssid = cols[4].strip()[2:-2].upper().decode()
        flags = int(cols[8], 16)
        bits = int(cols[9], 16)
        signal = int(cols[6].split()[2])  # "[ SNR Sig Noise ]"
        found.append((bssid, ssid, bool(flags & 0x10), bits, lat, lon, signal,
                      cols[3] == b"ad-hoc", None))
    return found


def ns1_networks(path):
    data = open(path, "rb").read()
    if data[:4] != b"NetS":
        raise SystemExit("%s: no NS1 signature" % path)
    version, count = struct.unpack_from("<Ii", data, 4)
    at, found = 12, []
    for _ in range(count):
        n = data[at]
        ssid = data[at + 1:at + 1 + n]
        at += 1 + n
        bssid = ":".join("%02X" % b for b in data[at:at + 6])
        at += 6
        signal, _, _, flags, _, _, _, lat, lon, entries = struct.unpack_from(
            "<iiiIIqqddi", data, at)
        at += 4 * 5 + 8 * 4 + 4 + 80 * entries
        n = data[at]
        at += 1 + n
        bits, _, last, _ = struct.unpack_from("<IIII", data, at)
        at += 16
        found.append((bssid, ssid, bool(flags & 0x10), bits, lat, lon, signal,
                      bool(flags & 0x02), last))
    if at != len(data):
        raise SystemExit("%s: %d bytes after the last record" %
                         (path, len(data) - at))
    return found


def compare(program, found, truth, stations, others_allowed, fixed=None,
            boxes=None, signal=False, five_ghz_known=False, wigle=False,
            privacy_lost=()):
    failures = []
    on_band = [t for t in truth if 1 <= t["channel"] <= 14 or
               (five_ghz_known and t["frequency_mhz"] < 5925)]
    if wigle:
        # Kismet's WiGLE writers write access points (and, in the live log,
        # an IBSS network's transmitter), never the IBSS network itself.
        on_band = [t for t in on_band if t["type"] != "ad-hoc"]
    for t in on_band:
        mine = [f for f in found if f[0] == t["bssid"]]
        if len(mine) != 1:
            failures.append("%s: %s appears %d times" %
                            (program, t["bssid"], len(mine)))
            continue
        bssid, ssid, privacy, bits, lat, lon, strongest, adhoc, last = mine[0]
        # A hidden network that no probe response revealed has no name.
        # Kismet's WiGLE writers take the name from beacons alone.
        revealed = t.get("probe_responses") and not wigle
        want_ssid = (bytes.fromhex(t["ssid_utf8_hex"])
                     if revealed or not t.get("hidden_in_beacons")
                     else b"<no ssid>")
        # Some writers lost the encryption of some or all networks: the
        # file says open.
        lost = ("all" in privacy_lost or
                ("named" in privacy_lost and not t.get("hidden_in_beacons")) or
                t["encryption"].split("-")[0] in privacy_lost)
        checks = [
            ("SSID", ssid, want_ssid),
            ("privacy", privacy, t["encryption"] != "open" and not lost),
            ("channel bits", bits,
             1 << t["channel"] if t["frequency_mhz"] < 2500 else 0),
        ]
        if last is not None:
            checks.append(("last channel", last, t["channel"]))
        if signal:
            checks += [("signal", strongest, t["max_signal_dbm"]),
                       ("ad-hoc flag", adhoc, t["type"] == "ad-hoc")]
        for what, got, want in checks:
            if got != want:
                failures.append("%s: %s %s %r, truth %r" %
                                (program, bssid, what, got, want))
        box = ([boxes[bssid][i] for i in (0, 2, 1, 3)] if boxes else
               [t["min_lat"], t["max_lat"], t["min_lon"], t["max_lon"]])
        centre = fixed or ((box[0] + box[1]) / 2, (box[2] + box[3]) / 2)
        if abs(lat - centre[0]) > TOLERANCE or abs(lon - centre[1]) > TOLERANCE:
            failures.append("%s: %s at %f %f, truth %f %f" %
                            (program, bssid, lat, lon, centre[0], centre[1]))
    known = {t["bssid"] for t in on_band}
    # A station that only sent probe requests is a probe network of its own
    # in a netxml log.
    known |= {c["mac"] for c in stations}
    if not others_allowed:
        for f in found:
            if f[0] not in known:
                failures.append("%s: %s is on no channel the log knows" %
                                (program, f[0]))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--truth", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--tz", default="UTC")
    parser.add_argument("--fixed-position", nargs=2, type=float)
    parser.add_argument("--database-box", action="store_true")
    parser.add_argument("--signal", action="store_true")
    parser.add_argument("--wiglecsv", action="store_true")
    parser.add_argument("--privacy-lost", default="",
                        help="what the log's writer wrote as open: 'all', "
                             "'named' (every network with a name in its "
                             "beacons) or encryptions such as WEP, "
                             "comma-separated")
    parser.add_argument("log")
    parser.add_argument("track", nargs="?")
    options = parser.parse_args()
    capture = json.load(open(options.truth))
    truth = capture["networks"]
    stations = [c for c in capture.get("clients", [])
                if "probe_request_ssid" in c]

    shutil.rmtree(options.work, ignore_errors=True)
    os.makedirs(options.work)
    log = os.path.basename(options.log)
    shutil.copy(options.log, os.path.join(options.work, log))
    database = log.endswith(".kismet") or options.wiglecsv
    track = "track.gps"
    if database:
        track = log
    elif options.track:
        track = os.path.basename(options.track)
        shutil.copy(options.track, os.path.join(options.work, track))
    else:
        open(os.path.join(options.work, track), "wb").close()
    fixed = tuple(options.fixed_position) if options.fixed_position else None
    env = dict(os.environ, TZ=options.tz, LC_ALL="C")
    binary = os.path.abspath(options.bin)

    args = ["-kwS", log, "out.txt"]
    if options.track:
        args.insert(2, "-g=" + track)
    run(os.path.join(binary, "brantle"), args, options.work, env)
    run(os.path.join(binary, "corvane"),
        [log, "out.ns1"] if database else [log, track, "out.ns1"],
        options.work, env)

    lost = tuple(x for x in options.privacy_lost.split(",") if x)
    boxes = database_boxes(options.log) if options.database_box else None
    if options.wiglecsv:
        # The box of each network's rows with a fix, as the file gives it.
        boxes = {c[3].decode(): [float(c[i]) for i in (18, 19, 22, 23)]
                 for c, _, _ in ns1_expected.wiglecsv_networks(options.log)}
    failures = compare("brantle",
                       wiscan_networks(os.path.join(options.work, "out.txt")),
                       truth, stations, False, fixed, boxes, options.signal,
                       database, options.wiglecsv, lost)
    failures += compare("corvane",
                        ns1_networks(os.path.join(options.work, "out.ns1")),
                        truth, stations, True, fixed, boxes, options.signal,
                        database, options.wiglecsv, lost)
    for f in failures:
        print(f)
    print("%s: %d networks of the truth, %d failures" %
          (log, len(truth), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
