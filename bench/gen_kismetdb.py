#!/usr/bin/env python3
"""Writes a long survey's .kismet database from a real one: the source
database repeated COPIES times, every MAC address and device key made its
own in each copy (in the columns, the device JSON and the captured frames),
everything else as Kismet wrote it.

    gen_kismetdb.py SOURCE OUT COPIES

From the shared 2025 sample (8 devices, 5 access points, 144 packets) and
2,048 copies: 16,384 devices, 10,240 access points, 294,912 packets, about
300 MB, most of it the devices' JSON.
"""
import os
import re
import sqlite3
import sys

MAC = re.compile(r"^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$")
KEEP = {"00:00:00:00:00:00", "FF:FF:FF:FF:FF:FF"}


def main(source, out, copies):
    src = sqlite3.connect("file:%s?mode=ro" % source, uri=True)
    if os.path.exists(out):
        os.remove(out)
    dst = sqlite3.connect(out)
    for (sql,) in src.execute("SELECT sql FROM sqlite_master WHERE sql IS NOT "
                              "NULL AND name NOT LIKE 'sqlite_%'"):
        dst.execute(sql)
    macs = set()
    for (mac,) in src.execute("SELECT devmac FROM devices"):
        macs.add(mac.upper())
    for row in src.execute("SELECT sourcemac, destmac, transmac FROM packets"):
        macs.update(m.upper() for m in row if m)
    macs = sorted(m for m in macs if MAC.match(m) and m not in KEEP)
    keys = sorted({k for (k,) in src.execute("SELECT devkey FROM devices")})
    tables = [t for (t,) in src.execute(
        "SELECT name FROM sqlite_master WHERE type = 'table'")]
    rows = {t: src.execute("SELECT * FROM %s" % t).fetchall() for t in tables}
    for copy in range(copies):
        # The first two octets name the copy; a device key's first half too.
        def new_mac(mac):
            return "%02X:%02X" % (copy >> 8, copy & 255) + mac[5:]
        texts = [(m, new_mac(m)) for m in macs]
        texts += [(m.lower(), new_mac(m).lower()) for m in macs]
        texts += [(k, "%016X" % (0x4202770D00000000 + copy) + k[16:])
                  for k in keys if len(k) > 16]
        frames = [(bytes.fromhex(m.replace(":", "")),
                   bytes.fromhex(new_mac(m).replace(":", ""))) for m in macs]

        def mapped(value):
            if isinstance(value, str):
                for old, new in texts:
                    value = value.replace(old, new)
            elif isinstance(value, bytes):
                if value[:1] == b"{":
                    text = value.decode("latin-1")
                    for old, new in texts:
                        text = text.replace(old, new)
                    value = text.encode("latin-1")
                else:
                    for old, new in frames:
                        value = value.replace(old, new)
            return value
        for t in tables:
            if t == "KISMET" and copy > 0:
                continue
            for row in rows[t]:
                dst.execute("INSERT INTO %s VALUES (%s)" %
                            (t, ",".join("?" * len(row))),
                            [mapped(v) for v in row])
    dst.commit()
    dst.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]))
