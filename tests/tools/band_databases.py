#!/usr/bin/env python3
"""Writes the .kismet databases of the whole-run cases on bands: a sample
database with some access points moved to 6 GHz, as Kismet's releases write
such a channel.

    python3 band_databases.py SAMPLE OUT

The 2021-08-R1 sample (db_version 7) gets two: one whose frequency says
6 GHz (5955000 kHz, channel "191", a number that 5 GHz also has) and one
with no frequency and channel "227", (6135 - 5000) / 5, as Kismet numbered
6 GHz channels from 2019 to 2022. The 2023-07-R2 sample (db_version 8) gets
one with no frequency and channel "37W6e", Kismet's 6 GHz name from 2023
on, and one on 2.4 GHz channel 13. The 5 GHz access point (channel 40) of
both stays as it is.
"""
import json
import shutil
import sqlite3
import sys

CHANGES = {
    7: {"00:26:F2:54:00:04": ("191", 5955000),
        "00:1F:33:53:00:03": ("227", 0)},
    8: {"00:26:F2:54:00:04": ("37W6e", 0),
        "00:1F:33:53:00:03": ("13", 2472000)},
}


def main(sample, out):
    shutil.copy(sample, out)
    db = sqlite3.connect(out)
    version = db.execute("SELECT db_version FROM KISMET").fetchone()[0]
    for mac, (channel, khz) in CHANGES[version].items():
        (text,) = db.execute("SELECT device FROM devices WHERE devmac = ?",
                             (mac,)).fetchone()
        device = json.loads(text)
        device["kismet.device.base.channel"] = channel
        device["kismet.device.base.frequency"] = khz
        db.execute("UPDATE devices SET device = ? WHERE devmac = ?",
                   (json.dumps(device), mac))
    db.commit()
    db.execute("VACUUM")
    db.close()


if __name__ == "__main__":
    main(*sys.argv[1:3])
