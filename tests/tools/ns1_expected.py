#!/usr/bin/env python3
"""Writes the NS1 file that a Kismet CSV log and .gps track must give.

Both the 2.x CSV layouts (columns by their order) and the later ones (a
header holding FirstTime: columns by name) are read, a newcore .netxml log
in place of the CSV (every <wireless-network> that closed before any
damage), with a .gps or .gpsxml track, and a .kismet database, which is its
own track (python3 ns1_expected.py survey.kismet out.ns1).

An encoder written from the NS1 layout alone, for making the expected files of
the whole-run cases: python3 ns1_expected.py survey.csv survey.gps out.ns1.
Times are read as local time, as the C library's mktime reads them: set TZ
as the case's tz file gives it (UTC when it has none).
"""
import json
import re
import sqlite3
import struct
import sys
import time
import xml.etree.ElementTree as ET

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun",
          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def atoi(text):
    m = re.match(rb"[ \t\n\v\f\r]*([+-]?\d+)", text)
    return int(m.group(1)) if m else 0


def strtod(text):
    m = re.match(rb"[ \t\n\v\f\r]*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)", text)
    return float(m.group(1)) if m else 0.0


def filetime(seconds):
    return seconds * 10000000 + 116444736000000000


def kismet_time(text):
    tokens = text.split()
    month = -1
    if len(tokens) >= 5:
        for i, name in enumerate(MONTHS):
            if name.encode() in tokens[1]:
                month = i
    if month < 0:
        return filetime(-1)
    hms = tokens[3]
    part = lambda at: atoi(hms[at:at + 2]) if at < len(hms) else 0
    return filetime(int(time.mktime((atoi(tokens[4]), month + 1, atoi(tokens[2]),
                                     part(0), part(3), part(6), 0, 0, -1))))


def columns(line):
    cols, start = [], 0
    for _ in range(30):
        end = line.find(b";", start)
        if end < 0:
            cols.append(line[start:])
            start = 0
        else:
            cols.append(line[start:end])
            start = end + 1
    return cols


def track_points(path):
    points = []
    for line in open(path, "rb").read().split(b"\n"):
        attrs = {}
        for m in re.finditer(rb'([^\s"<>/=]*)="', line):
            attrs.setdefault(m.group(1), m.end())
        if b"bssid" not in attrs:
            continue
        cand = line[attrs[b"bssid"]:attrs[b"bssid"] + 17].upper()
        if len(cand) < 15 or any(cand[i:i + 1] != b":" for i in (2, 5, 8, 11, 14)):
            continue
        if cand == b"GP:SD:TR:AC:KL:OG":
            continue
        # A .gpsxml point has signal_dbm or signal_rssi (and noise) instead.
        for plain in (b"signal", b"noise"):
            for other in (plain + b"_dbm", plain + b"_rssi"):
                if plain not in attrs and other in attrs:
                    attrs[plain] = attrs[other]
        names = [b"time-sec", b"lat", b"lon", b"alt", b"spd", b"fix", b"signal", b"noise"]
        # A value cut off before its closing quote is no value.
        if any(n not in attrs or b'"' not in line[attrs[n]:] for n in names):
            continue
        value = lambda n: line[attrs[n]:].split(b'"')[0]
        quality = atoi(value(b"quality")) if b"quality" in attrs and \
            b'"' in line[attrs[b"quality"]:] else 0
        points.append((cand, atoi(value(b"time-sec")), strtod(value(b"lat")),
                       strtod(value(b"lon")), strtod(value(b"alt")),
                       strtod(value(b"spd")), atoi(value(b"fix")),
                       atoi(value(b"signal")), atoi(value(b"noise")), quality))
    return points


def fields(line):
    """The ';'-ended fields of a line of a later layout, CRs at its ends
    dropped."""
    line = line.strip(b"\r")
    if not line:
        return []
    parts = line.split(b";")
    return parts[:-1] if parts[-1] == b"" else parts


def unset_maximum(c):
    """Kismet before 3.0.1 left a network's maximum at 0 when its first
    fix came after it was first heard: such a maximum is its minimum."""
    for low, high in ((18, 22), (19, 23)):
        if strtod(c[high]) == 0.0 and strtod(c[low]) != 0.0:
            c[high] = c[low]
    return c


def band_of_number(channel):
    return "2.4" if 1 <= channel <= 14 else "5" if 15 <= channel <= 196 else ""


def band_of_mhz(mhz):
    if mhz <= 0:
        return ""
    if mhz < 2500:
        return "2.4"
    if 4900 <= mhz <= 5900:
        return "5"
    if 5925 <= mhz < 7200:
        return "6"
    return ""


def channel_words(channel, band):
    """Channels (the 2.4 GHz mask) and LastChannel of a channel number on a
    band ("" where the log tells none)."""
    band = band or band_of_number(channel)
    if band == "2.4" and 1 <= channel <= 14:
        return 1 << channel, channel
    if band == "5" and channel >= 1:
        return 0, channel
    return 0, 0


def later_columns(line, names, oldest=False):
    """The 2.x columns 1 to 30 (0-based here) of a row of a later layout,
    the band in column 30."""
    f = fields(line)
    at = lambda name: names.index(name) if name in names else -1
    total, essid = at(b"Total"), at(b"ESSID")
    if oldest:
        pass
    elif len(f) + 1 == len(names) and 0 <= total < len(f):
        m = re.match(rb"(\d+)(.+)", f[total], re.S)
        if m:
            f[total:total + 1] = [m.group(1), m.group(2)]
    elif len(f) > len(names) and essid >= 0:
        k = len(f) - len(names)
        f[essid:essid + k + 1] = [b";".join(f[essid:essid + k + 1])]
    get = lambda name: f[at(name)] if 0 <= at(name) < len(f) else b""
    c = [b""] * 30
    for i, name in [(0, b"Network"), (1, b"NetType"), (2, b"ESSID"),
                    (3, b"BSSID"), (4, b"Info"), (5, b"Channel"),
                    (12, b"Total"), (13, b"FirstTime"), (14, b"LastTime"),
                    (15, b"BestQuality"), (16, b"BestSignal"),
                    (17, b"BestNoise"), (18, b"GPSMinLat"), (19, b"GPSMinLon"),
                    (22, b"GPSMaxLat"), (23, b"GPSMaxLon")]:
        c[i] = get(name)
    if oldest:
        c[13], c[14] = get(b"First"), get(b"Last")
    c[29] = b"5" if get(b"Carrier") == b"IEEE 802.11a" else b""
    if b"WEP" in names:
        c[7] = get(b"WEP")
    elif b"Encryption" in names:
        e = get(b"Encryption")
        c[7] = b"No" if e == b"None" or e.startswith(b"OPN") else b"Yes"
    unset_maximum(c)
    if strtod(c[18]) > strtod(c[22]) or strtod(c[19]) > strtod(c[23]):
        c[18] = c[19] = c[22] = c[23] = b"0"
    return c


def latin1(text):
    """Characters below 256 as bytes, any other as its UTF-8 bytes."""
    return b"".join(bytes([ord(ch)]) if ord(ch) < 256 else ch.encode()
                    for ch in text or "")


def netxml_columns(net):
    """The 2.x columns of a <wireless-network> element."""
    c = [b""] * 30
    c[0] = latin1(net.get("number"))
    c[1] = latin1(net.get("type"))
    c[13] = latin1(net.get("first-time"))
    c[14] = latin1(net.get("last-time"))
    ssid = net.find("SSID")
    c[2] = b""
    encrypted = False
    if ssid is not None:
        essid = ssid.find("essid")
        if essid is not None and essid.get("cloaked") != "true":
            c[2] = latin1(essid.text)
        info = ssid.find("info")
        c[4] = latin1(info.text) if info is not None else b""
        encrypted = any((e.text or "") != "None" for e in ssid.findall("encryption"))
    if not c[2]:
        c[2] = b"<no ssid>"
    c[7] = b"Yes" if encrypted else b"No"
    c[3] = latin1(net.findtext("BSSID"))
    c[5] = latin1(net.findtext("channel"))
    # The band of the frequency with the most packets; a <channel> of 1000
    # or more is a frequency in MHz.
    best, mhz = -1, 0.0
    for f in net.findall("freqmhz"):
        parts = (f.text or "").split()
        packets = int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0
        value = float(parts[0]) if parts and re.fullmatch(r"\d+(\.\d*)?", parts[0]) else 0.0
        if value > 0 and packets > best:
            best, mhz = packets, value
    number = atoi(c[5])
    if number >= 1000:
        mhz = number
        c[5] = str(channel_of_mhz(mhz)).encode()
    c[29] = band_of_mhz(mhz).encode()

    def reading(name):
        v = atoi(latin1(net.findtext("snr-info/" + name)))
        return 0 if v in (0, -256, 1024) else v
    signal = reading("max_signal_dbm")
    if signal:
        noise = reading("max_noise_dbm")
    else:
        signal = reading("max_signal_rssi")
        noise = reading("max_noise_rssi") if signal else reading("max_noise_dbm")
    quality = signal - noise if signal and noise else 0
    c[15], c[16], c[17] = (str(v).encode() for v in (quality, signal, noise))
    box = [latin1(net.findtext("gps-info/" + n)) for n in
           ("min-lat", "min-lon", "max-lat", "max-lon")]
    if net.find("gps-info") is None or strtod(box[0]) > strtod(box[2]) or \
            strtod(box[1]) > strtod(box[3]):
        box = [b"0"] * 4
    c[18], c[19], c[22], c[23] = box
    return c


def channel_of_mhz(mhz):
    f = round(mhz)
    if f < 2400 or f > 7200:
        return 0
    if f == 2484:
        return 14
    if f < 2484:
        return (f - 2407) // 5
    if 4910 <= f <= 4980:
        return (f - 4000) // 5
    if f >= 5925:
        return (f - 5950) // 5
    return (f - 5000) // 5


def netxml_networks(path):
    """The networks that closed before any damage, each as its columns."""
    parser = ET.XMLPullParser(events=("start", "end"))
    found, depth = [], 0
    try:
        parser.feed(open(path, "rb").read())
        parser.close()
    except ET.ParseError:
        pass
    for event, elem in parser.read_events():
        if elem.tag == "wireless-client":
            depth += 1 if event == "start" else -1
        elif elem.tag == "wireless-network" and event == "end" and depth == 0:
            found.append(netxml_columns(elem))
    return found


def kismetdb_networks(path):
    """(columns, first and last seconds) of every access point of a .kismet
    database, and its points, as the programs must read them."""
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    version = db.execute("SELECT db_version FROM KISMET").fetchone()[0]
    scale = 1e-5 if version < 5 else 1.0
    aps = db.execute(
        "SELECT devmac, first_time, last_time, strongest_signal, min_lat, "
        "min_lon, max_lat, max_lon, device FROM devices WHERE phyname = "
        "'IEEE802.11' AND type = 'Wi-Fi AP' ORDER BY first_time, rowid"
    ).fetchall()
    macs = {a[0] for a in aps}
    columns = [r[1] for r in db.execute("PRAGMA table_info(packets)")]
    privacy, points = {}, {}
    if columns:
        pick = lambda c: c if c in columns else "0"
        for mac, sec, lat, lon, alt, spd, sig, dlt, frame in db.execute(
                "SELECT sourcemac, ts_sec, lat, lon, %s, %s, signal, %s, %s "
                "FROM packets WHERE phyname = 'IEEE802.11'" %
                (pick("alt"), pick("speed"), pick("dlt"), pick("packet"))):
            if mac not in macs:
                continue
            if mac not in privacy and isinstance(frame, bytes):
                at = {127: None, 192: None, 105: 0}.get(dlt, -1)
                if at is None and len(frame) >= 4:
                    at = frame[2] | frame[3] << 8
                if at is not None and at >= 0 and len(frame) >= at + 36 \
                        and frame[at] == 0x80:
                    privacy[mac] = bool(frame[at + 34] & 0x10)
            lat, lon = lat * scale, lon * scale
            if lat == 0 and lon == 0:
                continue
            same = points.setdefault(mac, {}).get(sec)
            if same is None or sig > same[6]:
                points[mac][sec] = (mac.encode(), sec, lat, lon, float(alt),
                                    float(spd), sig)
    track = []
    for mac, by_second in points.items():
        for sec in sorted(by_second):
            p = by_second[sec]
            track.append((p[0], p[1], p[2], p[3], p[4], p[5], 0, p[6], 0, 0))
    networks = []
    for number, (mac, first, last, signal, *box, device) in enumerate(aps, 1):
        facts = json.loads(device) if device else {}
        dot11 = facts.get("dot11.device") or {}
        records = lambda m: list(m.values()) if isinstance(m, dict) else (m or [])
        named = lambda r: "" if r.get("dot11.advertisedssid.cloaked") else \
            r.get("dot11.advertisedssid.ssid", "")
        adv = records(dot11.get("dot11.device.advertised_ssid_map"))
        ssid = named(adv[0]) if adv else dot11.get("dot11.device.last_beaconed_ssid", "")
        if not ssid:
            ssid = next((named(r) for r in records(
                dot11.get("dot11.device.responded_ssid_map")) if named(r)), "")
        crypt = facts.get("kismet.device.base.crypt", "")
        wep = privacy.get(mac, crypt not in ("", "Open", "None"))
        noise = facts.get("kismet.device.base.signal", {}).get(
            "kismet.common.signal.max_noise", 0)
        c = [b""] * 30
        c[0] = str(number).encode()
        c[1] = b"ad-hoc" if dot11.get("dot11.device.typeset", 0) & 2 else b"infrastructure"
        c[2] = (ssid or "<no ssid>").encode()
        c[3] = mac.encode()
        c[5] = facts.get("kismet.device.base.channel", "").encode()
        band = band_of_mhz((facts.get("kismet.device.base.frequency") or 0) / 1000)
        if not band and (b"W6e" in c[5] or 197 <= atoi(c[5]) <= 423):
            band = "6"
        c[29] = band.encode()
        c[7] = b"Yes" if wep else b"No"
        c[15] = str(signal - noise if signal and noise else 0).encode()
        c[16], c[17] = str(signal).encode(), str(noise).encode()
        c[18], c[19], c[22], c[23] = (repr(v * scale).encode() for v in box)
        networks.append((c, (first, last)))
    return networks, track


def wiglecsv_networks(path):
    """(columns, first and last seconds, points) of every Wi-Fi network of a
    WiGLE CSV, in the order of its first row, read with Python's csv module:
    columns by name, a network's box and strongest signal those of its rows
    with a fix."""
    import calendar
    import csv
    import io
    data = open(path, "rb").read()
    if data[:2] == b"\x1f\x8b":
        import gzip
        data = gzip.decompress(data)
    data = data.decode("latin-1")
    names, order, nets = None, [], {}
    for row in csv.reader(io.StringIO(data, newline="")):
        if not row or row == [""]:
            continue
        if row[0].startswith("WigleWifi-"):
            names = None
            continue
        if names is None:
            names = {n: i for i, n in enumerate(row)}
            for canonical, other in (("CurrentLatitude", "Latitude"),
                                     ("CurrentLongitude", "Longitude"),
                                     ("AltitudeMeters", "Altitude")):
                if canonical not in names and other in names:
                    names[canonical] = names[other]
            continue
        get = lambda n: row[names[n]] if n in names and names[n] < len(row) else ""
        if get("Type") not in ("", "WIFI") or not get("MAC"):
            continue
        mac = get("MAC").upper()
        if mac not in nets:
            order.append(mac)
            nets[mac] = {"ssid": "", "auth": [], "channel": 0, "rows": []}
        n = nets[mac]
        n["ssid"] = n["ssid"] or get("SSID")
        n["auth"].append(get("AuthMode"))
        n["channel"] = n["channel"] or atoi(get("Channel").encode())
        when = calendar.timegm(time.strptime(get("FirstSeen"),
                                             "%Y-%m-%d %H:%M:%S"))
        lat, lon = get("CurrentLatitude"), get("CurrentLongitude")
        fix = lat and lon and not (float(lat) == 0 and float(lon) == 0)
        n["rows"].append((when, float(lat or 0), float(lon or 0),
                          float(get("AltitudeMeters") or 0),
                          atoi(get("RSSI").encode()), fix))
    networks = []
    for mac in order:
        n = nets[mac]
        fixes = [r for r in n["rows"] if r[5]]
        auth = " ".join(n["auth"])
        c = [b""] * 30
        c[1] = b"ad-hoc" if "[IBSS]" in auth else b"infrastructure"
        c[2] = latin1(n["ssid"] or "<no ssid>")
        c[3] = mac.encode()
        c[5] = str(n["channel"]).encode()
        c[7] = b"Yes" if re.search(r"WPA|WEP|RSN|PSK|EAP|SAE|OWE", auth) else b"No"
        strongest = [r[4] for r in (fixes or n["rows"]) if r[4]]
        c[16], c[17], c[15] = str(max(strongest) if strongest else 0).encode(), b"0", b"0"
        box = ([min(r[1] for r in fixes), min(r[2] for r in fixes),
                max(r[1] for r in fixes), max(r[2] for r in fixes)]
               if fixes else [0.0] * 4)
        c[18], c[19], c[22], c[23] = (repr(v).encode() for v in box)
        times = [r[0] for r in n["rows"]]
        points = [(c[3], r[0], r[1], r[2], r[3], 0.0, 0, r[4], 0, 0)
                  for r in fixes]
        networks.append((c, (min(times), max(times)), points))
    return networks


def flags(wep, kind):
    value = 0
    for w, t, f in [(b"No", b"infrastructure", 1), (b"No", b"ad-hoc", 2),
                    (b"No", b"probe", 8), (b"Yes", b"infrastructure", 17),
                    (b"Yes", b"ad-hoc", 18), (b"Yes", b"probe", 24)]:
        if w in wep and t in kind:
            value = f
    return value


def octet(bssid, at):
    m = re.match(rb"\s*([0-9a-fA-F]{1,2})", bssid[at:at + 2])
    return int(m.group(1), 16) if m else 0


def record(line, points, names=None, seen=None, oldest=False):
    if isinstance(line, list):
        c = line
    else:
        c = later_columns(line, names, oldest) if names else \
            unset_maximum(columns(line))
        if not names:
            c[29] = b""  # a 2.x log: the number alone tells the band
    name = b"" if c[4] == b"None" else c[4]
    if len(c[2]) > 255 or len(c[4]) > 255:
        return None
    out = bytes([len(c[2])]) + c[2]
    out += bytes(octet(c[3], at) for at in (0, 3, 6, 9, 12, 15))
    out += struct.pack("<iiiIIqqdd", atoi(c[16]), atoi(c[17]), atoi(c[15]),
                       flags(c[7], c[1]), 100,
                       filetime(seen[0]) if seen else kismet_time(c[13]),
                       filetime(seen[1]) if seen else kismet_time(c[14]),
                       (strtod(c[22]) + strtod(c[18])) / 2.0,
                       (strtod(c[23]) + strtod(c[19])) / 2.0)
    matches = [p for p in points if c[3] and p[0][:17] == c[3][:17] and len(c[3]) == 17]
    if oldest:
        # No signal columns: those of the strongest point, the first of
        # several as strong.
        best = None
        for p in matches:
            if best is None or p[7] > best[7]:
                best = p
        signal, noise, quality = (best[7], best[8], best[9]) if best else (0, 0, 0)
        out = out[:7 + len(c[2])] + struct.pack("<iii", signal, noise, quality) + \
            out[7 + len(c[2]) + 12:]
    out += struct.pack("<i", len(matches))
    for p in matches:
        out += struct.pack("<qiiiddd", filetime(p[1]), p[7], p[8], 1, p[2], p[3], p[4])
        out += struct.pack("<idddd", p[6], p[5], 0.0, 0.0, 0.0)
    bits, last = channel_words(atoi(c[5]), c[29].decode())
    out += bytes([len(name)]) + name
    out += struct.pack("<IIII", bits, 0, last, 0)
    return out


def main(csv_path, gps_path, out_path=None):
    if csv_path.endswith(".wiglecsv"):
        # The log is its own track: LOG [LOG] OUT.
        records = [record(c, points, seen=seen)
                   for c, seen, points in wiglecsv_networks(csv_path)]
        with open(out_path or gps_path, "wb") as out:
            out.write(b"NetS" + struct.pack("<Ii", 8, len(records)) +
                      b"".join(records))
        return
    if csv_path.endswith(".kismet"):
        # The database is its own track: LOG [LOG] OUT.
        networks, points = kismetdb_networks(csv_path)
        records = [record(c, points, seen=seen) for c, seen in networks]
        with open(out_path or gps_path, "wb") as out:
            out.write(b"NetS" + struct.pack("<Ii", 8, len(records)) +
                      b"".join(records))
        return
    points = track_points(gps_path)
    if csv_path.endswith(".netxml"):
        records = [record(c, points) for c in netxml_networks(csv_path)]
        with open(out_path, "wb") as out:
            out.write(b"NetS" + struct.pack("<Ii", 8, len(records)) +
                      b"".join(records))
        return
    log = open(csv_path, "rb").read()
    header = fields(log.split(b"\n")[0])
    names = header if b"FirstTime" in header else None
    # Kismet before 2.4.5: a header without the Best columns, read by name.
    oldest = not names and header[:1] == [b"Network"] and b"BestQuality" not in header
    if oldest:
        names = header
    lines = log.split(b"\n")[1 if names else 0:]
    lines = [l for l in lines
             if l and not l.startswith(b"N") and l.strip(b" \t\r")]
    records = []
    for line in lines:
        r = record(line, points, names, oldest=oldest)
        if r is None:
            break
        records.append(r)
    count = len(records) if len(records) < len(lines) else len(lines)
    with open(out_path, "wb") as out:
        out.write(b"NetS" + struct.pack("<Ii", 8, count) + b"".join(records))


if __name__ == "__main__":
    main(*sys.argv[1:4])
