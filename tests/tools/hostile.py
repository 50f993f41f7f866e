#!/usr/bin/env python3
"""Runs the three programs on paths and media that a fixture folder cannot
hold, as a careless or hostile user would give them:

- a .kismet database left by a Kismet that was killed (its -wal, with and
  without its -shm), in a writable and in a read-only folder: the output of
  the same database checkpointed, and every file beside it unchanged;
- FIFOs and devices as inputs: refused at once, never waited on;
- inputs whose reading fails (EIO): status 1 with the read-failure message;
- a full disk as the output: status 1 with the write-failure message;
- a log too large for the memory allowed: a message and status 1, no abort;
- an existing output after a run that fails or is interrupted: a read error
  after the output was begun, SIGINT, SIGTERM and SIGHUP in the middle of a
  run (held there by a full console pipe), a file-size limit that stops its
  writing as a full disk does: the output as it was, byte for byte, its
  permission bits, and no new file left beside it; a link as the output
  (the file it names is replaced, the link stays), /dev/null as the output.

    hostile.py --bin BUILD/bin --sample KISMETDB --work DIR [--no-memory-limit]
    hostile.py --make-wal SOURCE.kismet TARGET.kismet [--keep-shm]

Every run is bounded in time. The second form writes a WAL database as a
killed writer leaves it (the fixture of the whole-run cases).
"""
import argparse
import fcntl
import os
import resource
import signal
import time
import shutil
import sqlite3
import stat
import subprocess
import sys
import tempfile

TIMEOUT = 20


def make_wal(source, target, keep_shm):
    """Copies \\p source to \\p target in WAL mode with half of its devices
    in the database and the other half only in the -wal, as a writer killed
    before its checkpoint leaves it."""
    for suffix in ("", "-wal", "-shm", "-journal"):
        if os.path.exists(target + suffix):
            os.remove(target + suffix)
    shutil.copyfile(source, target)
    # The writer runs in a child that ends without closing the database, as
    # a killed Kismet does.
    pid = os.fork()
    if pid == 0:
        try:
            db = sqlite3.connect(target, isolation_level=None)
            rows = db.execute("SELECT rowid, * FROM devices").fetchall()
            later = [r for i, r in enumerate(rows) if i % 2 == 1]
            for r in later:
                db.execute("DELETE FROM devices WHERE rowid = ?", (r[0],))
            db.execute("VACUUM")
            db.execute("PRAGMA journal_mode=WAL")
            db.execute("PRAGMA wal_autocheckpoint=0")
            marks = ",".join("?" * len(rows[0]))
            db.execute("BEGIN")
            for r in later:
                db.execute("INSERT INTO devices(rowid, %s) VALUES (%s)" % (
                    ",".join(c[1] for c in db.execute(
                        "PRAGMA table_info(devices)")), marks), r)
            db.execute("COMMIT")
        finally:
            os._exit(0)
    os.waitpid(pid, 0)
    if not keep_shm and os.path.exists(target + "-shm"):
        os.remove(target + "-shm")
    if not os.path.exists(target + "-wal"):
        sys.exit("no -wal was left")


def snapshot(folder):
    """Every file of a folder with its bytes."""
    result = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                result[name] = f.read()
        else:
            result[name] = None
    return result


class Runner:
    def __init__(self, bin_dir, work):
        self.bin = os.path.abspath(bin_dir)
        self.work = os.path.abspath(work)
        self.passed = 0
        self.failed = []

    def run(self, program, args, cwd, user=None, limit=None, bin_dir=None):
        command = [os.path.join(bin_dir or self.bin, program)] + args
        if user is not None:
            command = ["setpriv", "--reuid", str(user), "--regid", str(user),
                       "--clear-groups"] + command

        def limits():
            if limit:
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        try:
            p = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=TIMEOUT,
                               preexec_fn=limits,
                               env=dict(os.environ, TZ="UTC", LC_ALL="C"))
        except subprocess.TimeoutExpired:
            return None, b"(no end within %d s)" % TIMEOUT
        return p.returncode, p.stdout + p.stderr

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed.append(name)
            print("FAILED: %s %s" % (name, detail))

    def folder(self, name, base=None):
        path = os.path.join(base or self.work, name)
        if os.path.exists(path):
            for dirpath, dirnames, _ in os.walk(path):
                os.chmod(dirpath, 0o755)
            shutil.rmtree(path)
        os.makedirs(path)
        return path


def conversions(database):
    """The runs of a .kismet database: (program, arguments, output)."""
    name = os.path.basename(database)
    return [("brantle", ["-kwT", name, "OUT/out.txt"], "out.txt"),
            ("corvane", [name, "OUT/out.ns1"], "out.ns1")]


def wal_cases(r, sample):
    # The output of the whole database, checkpointed, is what every WAL run
    # must give.
    reference = r.folder("wal-reference")
    shutil.copyfile(sample, os.path.join(reference, "survey.kismet"))
    os.makedirs(os.path.join(reference, "OUT"))
    expected = {}
    for program, args, out in conversions("survey.kismet"):
        status, text = r.run(program, args, reference)
        with open(os.path.join(reference, "OUT", out), "rb") as f:
            expected[program] = (status, f.read())

    # Root writes anywhere, so as root the read-only runs drop to nobody.
    # nobody may not reach the build folder: those runs take place in a
    # folder of their own in the system's temporary folder, with copies of
    # the programs, removed at the end.
    nobody, private = None, None
    if os.geteuid() == 0:
        nobody = 65534
        private = tempfile.mkdtemp(prefix="hostile-")
        os.chmod(private, 0o755)
        for program in ("brantle", "corvane"):
            shutil.copy2(os.path.join(r.bin, program), private)
            os.chmod(os.path.join(private, program), 0o755)
    try:
        for keep_shm in (True, False):
            for read_only in (False, True):
                wal_case(r, sample, expected, keep_shm, read_only,
                         nobody if read_only else None,
                         private if read_only else None)
    finally:
        if private:
            for dirpath, _, _ in os.walk(private):
                os.chmod(dirpath, 0o755)
            shutil.rmtree(private)


def wal_case(r, sample, expected, keep_shm, read_only, user, base):
    label = "wal%s%s" % ("+shm" if keep_shm else "",
                         ", read-only folder" if read_only else "")
    folder = r.folder("wal-%d-%d" % (keep_shm, read_only), base)
    media = os.path.join(folder, "card")
    os.makedirs(media)
    make_wal(sample, os.path.join(media, "survey.kismet"), keep_shm)
    # The outputs go to a folder of their own, reached through a link
    # beside the database.
    os.makedirs(os.path.join(folder, "out"))
    os.chmod(os.path.join(folder, "out"), 0o777)
    os.symlink(os.path.join(folder, "out"), os.path.join(media, "OUT"))
    if read_only:
        for name in os.listdir(media):
            if name != "OUT":
                os.chmod(os.path.join(media, name), 0o444)
        os.chmod(media, 0o555)
    before = snapshot(media)
    for program, args, out in conversions("survey.kismet"):
        status, text = r.run(program, args, media, user=user, bin_dir=base)
        got = None
        out_path = os.path.join(folder, "out", out)
        if os.path.exists(out_path):
            with open(out_path, "rb") as f:
                got = f.read()
            os.remove(out_path)
        r.check("%s %s: the whole database converted" % (program, label),
                (status, got) == expected[program],
                text.decode("latin1")[-300:])
        r.check("%s %s: nothing beside it changed" % (program, label),
                snapshot(media) == before, str(sorted(snapshot(media))))
    os.chmod(media, 0o755)


def special_inputs(r, sample):
    folder = r.folder("special")
    fifo = os.path.join(folder, "fifo.csv")
    os.mkfifo(fifo)
    os.symlink("/dev/zero", os.path.join(folder, "zero.csv"))
    # Reading a process's own memory at offset 0 fails with EIO: a regular
    # file whose every read is an error.
    os.symlink("/proc/self/mem", os.path.join(folder, "eio.csv"))
    os.symlink("/proc/self/mem", os.path.join(folder, "eio.gps"))
    with open(os.path.join(folder, "track.gps"), "w") as f:
        f.write('<?xml version="1.0"?>\n<gps-run gps-version="5">\n</gps-run>\n')
    with open(os.path.join(folder, "survey.txt"), "w") as f:
        f.write("# $Creator: Network Stumbler Version 0.3.30\n")
    for name, reading in (("fifo.csv", "no reader"), ("zero.csv", "endless"),
                          ("eio.csv", "read error")):
        runs = [("brantle", ["-kwS", name, "out.txt"], b"*ERROR = INVALID INPUT FILE"),
                ("corvane", [name, "track.gps", "out.ns1"], b"Error: cannot read " + name.encode()),
                ("siftel", [name, "all.txt", "no.txt"], b"Error: cannot read " + name.encode())]
        for program, args, message in runs:
            status, text = r.run(program, args, folder)
            r.check("%s, %s input: refused with status 1" % (program, reading),
                    status == 1 and message in text, text.decode("latin1")[-300:])
    status, text = r.run("corvane", ["survey.txt", "eio.gps", "out.ns1"], folder)
    r.check("corvane, read error in the track: status 1",
            status == 1 and b"Error: cannot read eio.gps" in text,
            text.decode("latin1")[-300:])
    leftovers = set(os.listdir(folder)) - {"fifo.csv", "zero.csv", "eio.csv",
                                           "eio.gps", "track.gps", "survey.txt"}
    r.check("refused runs leave no output", not leftovers, str(leftovers))


def survey_logs_as_outputs(r, sample):
    """A WiGLE CSV, plain or gzip'd, and a gzip'd Kismet log named as the
    output: each holds a survey, which a swapped pair of names would
    otherwise destroy. Refused, byte for byte kept, no new file."""
    import gzip
    folder = r.folder("logs-as-outputs")
    shutil.copyfile(sample, os.path.join(folder, "survey.kismet"))
    wigle = (b"WigleWifi-1.4,appRelease=2.70,model=Pixel 6,release=13,"
             b"device=oriole,display=TQ3A,board=oriole,brand=google\n"
             b"MAC,SSID,AuthMode,FirstSeen,Channel,RSSI,CurrentLatitude,"
             b"CurrentLongitude,AltitudeMeters,AccuracyMeters,Type\n"
             b"aa:bb:cc:00:00:01,net,[ESS],2024-06-15 14:00:03,6,-61,40.01,"
             b"-105.28,1600,5,WIFI\n")
    logs = {"survey.wiglecsv": wigle,
            "WigleWifi_20240615140003.csv.gz": gzip.compress(wigle, mtime=0),
            "older.txt": wigle,
            "archive.netxml.gz": gzip.compress(
                b'<?xml version="1.0"?>\n<detection-run kismet-version='
                b'"2013.03.R1">\n</detection-run>\n', mtime=0)}
    for name, data in logs.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    before = snapshot(folder)
    for name in logs:
        runs = [("brantle", ["-kwS", "survey.kismet", name],
                 b"*ERROR = OUTPUT FILE IS A KISMET LOG, NOT OVERWRITTEN"),
                ("corvane", ["survey.kismet", name],
                 b"Error: " + name.encode() + b" holds a Kismet log; not "
                 b"overwritten")]
        for program, args, message in runs:
            status, text = r.run(program, args, folder)
            r.check("%s, a survey log %s as the output: refused" %
                    (program, name),
                    status == 1 and message in text,
                    text.decode("latin1")[-300:])
    r.check("survey logs named as outputs are kept byte for byte, no new "
            "file", snapshot(folder) == before, "")


def full_disk(r, sample):
    folder = r.folder("full")
    shutil.copyfile(sample, os.path.join(folder, "survey.kismet"))
    with open(os.path.join(folder, "survey.txt"), "w") as f:
        f.write("N 1.0000000\n" * 100000)
    runs = [("brantle", ["-kwT", "survey.kismet", "/dev/full"], b"*ERROR = COULD NOT WRITE OUTPUT FILE"),
            ("corvane", ["survey.kismet", "/dev/full"], b"Error: cannot write /dev/full"),
            ("siftel", ["survey.txt", "/dev/full", "no.txt"], b"Error: cannot write /dev/full")]
    for program, args, message in runs:
        status, text = r.run(program, args, folder)
        r.check("%s, full disk: status 1" % program,
                status == 1 and message in text, text.decode("latin1")[-300:])


def memory_limit(r):
    # A line of 512 MiB (a sparse file: nothing is written to the disk) in
    # a process allowed 256 MiB of address space.
    folder = r.folder("memory")
    for name, head in (("survey.csv", b"Network;NetType;ESSID;BSSID;Info;Channel;Cloaked;WEP;Decrypted;MaxRate;MaxSeenRate;Beacon;LLC;Data;Crypt;Weak;Total;Carrier;Encoding;FirstTime;LastTime;BestQuality;BestSignal;BestNoise;GPSMinLat;GPSMinLon;GPSMinAlt;GPSMinSpd;GPSMaxLat;GPSMaxLon;GPSMaxAlt;GPSMaxSpd;IPType;IP;\n1;"),
                       ("survey.txt", b"# $Creator: Network Stumbler Version 0.3.30\n")):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(head)
            f.write(b"x" * 65536)
            f.truncate(512 << 20)
    with open(os.path.join(folder, "track.gps"), "w") as f:
        f.write('<?xml version="1.0"?>\n<gps-run gps-version="5">\n</gps-run>\n')
    runs = [("brantle", ["-kwS", "survey.csv", "out.txt"], b"*ERROR = OUT OF MEMORY"),
            ("corvane", ["survey.csv", "track.gps", "out.ns1"], b"Error: "),
            ("siftel", ["survey.txt", "all.txt", "no.txt"], b"Error: out of memory")]
    for program, args, message in runs:
        status, text = r.run(program, args, folder, limit=256 << 20)
        r.check("%s, out of memory: a message and status 1" % program,
                status == 1 and message in text, text.decode("latin1")[-300:])


OLD = b"an earlier conversion, which the user kept\n"


def survey_inputs(folder, networks):
    """A 2.x CSV log of \p networks networks with its track, and a wi-scan
    text of as many lines: inputs whose runs write their outputs long
    enough to be stopped in the middle."""
    header = (b"Network;NetType;ESSID;BSSID;Info;Channel;Maxrate;WEP;LLC;Data;"
              b"Crypt;Weak;Total;First;Last;BestQuality;BestSignal;BestNoise;"
              b"GPSMinLat;GPSMinLon;GPSMinAlt;GPSMinSpd;GPSMaxLat;GPSMaxLon;"
              b"GPSMaxAlt;GPSMaxSpd;DHCP;ARP;UDP;TCP;\n")
    rows = b"".join(
        b"%d;infrastructure;net%d;00:0A:%02X:%02X:%02X:01;None;6;11.0;No;1;0;0;"
        b"0;1;Sat Feb 22 15:53:17 2003;Sat Feb 22 15:59:01 2003;40;180;150;"
        b"40.1;-74.2;10.0;0.0;40.3;-74.1;12.0;5.0;;;;;;;\n" %
        (n + 1, n, n >> 16 & 255, n >> 8 & 255, n & 255) for n in range(networks))
    with open(os.path.join(folder, "survey.csv"), "wb") as f:
        f.write(header + rows)
    with open(os.path.join(folder, "survey.gps"), "w") as f:
        f.write('<?xml version="1.0"?>\n<gps-run gps-version="5">\n</gps-run>\n')
    with open(os.path.join(folder, "survey.txt"), "wb") as f:
        f.write(b"N 40.1000000\tW 74.2000000\t( net )\tBBS\t ( 00:0a:00:00:00:01 )"
                b"\t15:53:17 (GMT)\t[ 30 180 150 ]\n" * networks)


def replaced_outputs(r):
    """Existing outputs after runs that fail or are interrupted, links,
    devices and permission bits."""
    folder = r.folder("replace")
    survey_inputs(folder, 200000)
    inputs = set(os.listdir(folder))
    os.symlink("/proc/self/mem", os.path.join(folder, "eio.csv"))
    os.symlink("/proc/self/mem", os.path.join(folder, "eio.txt"))
    inputs |= {"eio.csv", "eio.txt"}
    runs = {"brantle": (["-kwX", "survey.csv", "out.txt"], ["out.txt"]),
            "corvane": (["survey.csv", "survey.gps", "out.ns1"], ["out.ns1"]),
            "siftel": (["survey.txt", "all.txt", "no.txt"],
                       ["all.txt", "no.txt"])}

    def keep(outputs, mode=0o640):
        for name in outputs:
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(OLD)
            os.chmod(path, mode)

    def kept(label, outputs, mode=0o640):
        for name in outputs:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                same = f.read() == OLD
            r.check("%s: %s kept byte for byte" % (label, name), same)
            r.check("%s: %s keeps its permission bits" % (label, name),
                    stat.S_IMODE(os.stat(path).st_mode) == mode,
                    oct(os.stat(path).st_mode))
        left = set(os.listdir(folder)) - inputs - set(outputs)
        r.check("%s: no new file left beside the output" % label, not left,
                str(sorted(left)))
        for name in outputs:
            os.remove(os.path.join(folder, name))

    # A read error after the outputs were begun: siftel has opened both of
    # its outputs when its first read fails, brantle its output when the
    # records' first read fails; corvane counts its log's records, reading
    # it whole, before it begins its output.
    for program, args, outputs in (
            ("brantle", ["-kwS", "eio.csv", "out.txt"], ["out.txt"]),
            ("corvane", ["eio.csv", "survey.gps", "out.ns1"], ["out.ns1"]),
            ("siftel", ["eio.txt", "all.txt", "no.txt"], ["all.txt", "no.txt"])):
        keep(outputs)
        status, text = r.run(program, args, folder)
        r.check("%s, read error: status 1" % program, status == 1,
                text.decode("latin1")[-300:])
        kept("%s, read error" % program, outputs)

    # A signal in the middle of the run: the console pipe holds a page, and
    # the run stops when it is full, with its new file begun.
    for program, (args, outputs) in sorted(runs.items()):
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            keep(outputs)
            label = "%s, %s in the middle" % (program, signal.Signals(number).name)
            p = subprocess.Popen([os.path.join(r.bin, program)] + args,
                                 cwd=folder, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL,
                                 env=dict(os.environ, TZ="UTC", LC_ALL="C"))
            fcntl.fcntl(p.stdout, fcntl.F_SETPIPE_SZ, 4096)
            deadline = time.monotonic() + TIMEOUT
            begun = False
            while not begun and p.poll() is None and time.monotonic() < deadline:
                begun = len(set(os.listdir(folder)) - inputs - set(outputs)) == \
                    len(outputs)
                time.sleep(0.001)
            time.sleep(0.2)  # the run now waits for its console
            r.check("%s: held with its new files begun" % label,
                    begun and p.poll() is None)
            p.send_signal(number)
            p.stdout.read()
            status = p.wait(TIMEOUT)
            r.check("%s: ended by the signal" % label, status == -number,
                    str(status))
            kept(label, outputs)

    # A file-size limit: the writing fails as on a full disk.
    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (65536, 65536))
    for program, (args, outputs) in sorted(runs.items()):
        keep(outputs)
        p = subprocess.run([os.path.join(r.bin, program)] + args, cwd=folder,
                           stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=TIMEOUT * 3, preexec_fn=small_files,
                           env=dict(os.environ, TZ="UTC", LC_ALL="C"))
        r.check("%s, disk full: status 1 and a message" % program,
                p.returncode == 1 and (b"WRITE" in p.stdout or
                                       b"cannot write" in p.stdout),
                p.stdout.decode("latin1")[-300:])
        kept("%s, disk full" % program, outputs)

    # A folder where no new file can be made: the run says so and writes
    # nothing. Root writes anywhere, so as root the runs drop to nobody, in
    # a private folder with copies of the programs.
    user, base, private = None, None, None
    if os.geteuid() == 0:
        user, private = 65534, tempfile.mkdtemp(prefix="hostile-")
        os.chmod(private, 0o755)
        for program in runs:
            shutil.copy2(os.path.join(r.bin, program), private)
        base = private
    try:
        locked = r.folder("locked", base)
        survey_inputs(locked, 3)
        for name in ("out.txt", "out.ns1", "all.txt", "no.txt"):
            with open(os.path.join(locked, name), "wb") as f:
                f.write(OLD)
            os.chmod(os.path.join(locked, name), 0o666)
        for name in os.listdir(locked):
            if user is not None:
                os.chown(os.path.join(locked, name), user, user)
        os.chmod(locked, 0o555)
        before = snapshot(locked)
        for program, (args, outputs) in sorted(runs.items()):
            status, text = r.run(program, args, locked, user=user, bin_dir=base)
            r.check("%s, no new file can be made: status 1 and a message" %
                    program, status == 1 and (b"COULD NOT WRITE" in text or
                                              b"cannot write" in text),
                    text.decode("latin1")[-300:])
            r.check("%s, no new file can be made: nothing changed" % program,
                    snapshot(locked) == before, str(sorted(snapshot(locked))))
        os.chmod(locked, 0o755)
    finally:
        if private:
            for dirpath, _, _ in os.walk(private):
                os.chmod(dirpath, 0o755)
            shutil.rmtree(private)

    # A finished run through a link: the file it names is replaced with its
    # permission bits, the link stays; /dev/null is written in place.
    small = r.folder("replace-small")
    survey_inputs(small, 3)
    elsewhere = os.path.join(small, "kept")
    os.makedirs(elsewhere)
    for program, (args, outputs) in sorted(runs.items()):
        reference = list(args)
        status, _ = r.run(program, reference, small)
        wanted = {}
        for name in outputs:
            with open(os.path.join(small, name), "rb") as f:
                wanted[name] = f.read()
            os.remove(os.path.join(small, name))
            target = os.path.join(elsewhere, name)
            with open(target, "wb") as f:
                f.write(OLD)
            os.chmod(target, 0o604)
            os.symlink(os.path.join("kept", name), os.path.join(small, name))
        status, text = r.run(program, args, small)
        for name in outputs:
            link, target = os.path.join(small, name), os.path.join(elsewhere, name)
            with open(target, "rb") as f:
                got = f.read()
            r.check("%s, link output %s: the file it names replaced" %
                    (program, name), status == 0 and got == wanted[name],
                    text.decode("latin1")[-300:])
            r.check("%s, link output %s: the link stays, the bits kept" %
                    (program, name), os.path.islink(link) and
                    stat.S_IMODE(os.stat(target).st_mode) == 0o604)
            os.remove(link)
            os.remove(target)
        r.check("%s, link output: nothing new beside it" % program,
                sorted(os.listdir(elsewhere)) == [], str(os.listdir(elsewhere)))
        null_args = [a if a not in outputs else "/dev/null" for a in args]
        if program == "siftel":
            null_args[2] = "/dev/null"
            null_args[1] = "all.txt"
        status, text = r.run(program, null_args, small)
        r.check("%s, /dev/null as the output: status 0, still the device" %
                program, status == 0 and stat.S_ISCHR(os.stat("/dev/null").st_mode),
                text.decode("latin1")[-300:])
        for name in ("all.txt",):
            if os.path.exists(os.path.join(small, name)):
                os.remove(os.path.join(small, name))
        left = set(os.listdir(small)) - {"survey.csv", "survey.gps",
                                         "survey.txt", "kept"}
        r.check("%s, /dev/null as the output: nothing left" % program,
                not left, str(sorted(left)))


def durable_outputs(r):
    """Each output's bytes are put on the disk before it replaces the old
    one, and its folder's entry after (traced with strace, which also makes
    those flushes fail): a failed flush of the new file is a write error
    that keeps the old output; a failed flush of the folder, once the output
    is in place, is reported too."""
    import re
    strace = shutil.which("strace")
    if not strace:
        r.check("strace is there to trace the flushes", False, "")
        return
    folder = r.folder("durable")
    survey_inputs(folder, 3)
    # LeakSanitizer cannot run under a tracer.
    saved = os.environ.get("ASAN_OPTIONS")
    os.environ["ASAN_OPTIONS"] = (saved + ":" if saved else "") + \
        "detect_leaks=0"
    runs = {"brantle": (["-kwS", "survey.csv", "out.txt"], ["out.txt"],
                        b"*ERROR = COULD NOT WRITE OUTPUT FILE"),
            "corvane": (["survey.csv", "survey.gps", "out.ns1"], ["out.ns1"],
                        b"Error: cannot write out.ns1"),
            "siftel": (["survey.txt", "all.txt", "no.txt"],
                       ["all.txt", "no.txt"], b"Error: cannot write")}
    trace = os.path.join(r.work, "durable.trace")
    for program, (args, outputs, message) in runs.items():
        def traced(inject):
            for name in outputs:
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(OLD)
            before = set(os.listdir(folder))
            status, text = r.run(strace, ["-f", "-qq", "-o", trace, "-e",
                                          "trace=fsync,rename,renameat,"
                                          "renameat2"] + inject +
                                 [os.path.join(r.bin, program)] + args, folder)
            calls = [c for c in (line.split(None, 1)[1] for line in open(trace)
                                 if " " in line)
                     if c.startswith(("fsync", "rename"))]
            return status, text, calls, set(os.listdir(folder)) - before
        status, text, calls, new = traced([])
        order = ["fsync" if c.startswith("fsync") else "rename" for c in calls]
        want = ["fsync", "rename", "fsync"] * len(outputs)
        r.check("%s: each output flushed, renamed, its folder flushed" %
                program, status == 0 and order == want and not new,
                "%r %r" % (status, calls))
        status, text, calls, new = traced(["-e", "inject=fsync:error=EIO:when=1"])
        kept = all(open(os.path.join(folder, n), "rb").read() == OLD
                   for n in outputs)
        r.check("%s: a new file that cannot be flushed is a write error; "
                "the old output stays, no new file" % program,
                status == 1 and message in text and kept and not new,
                "%r %r" % (status, text[-200:]))
        status, text, calls, new = traced(["-e", "inject=fsync:error=EIO:when=2"])
        replaced = open(os.path.join(folder, outputs[0]), "rb").read() != OLD
        r.check("%s: a folder that cannot be flushed is reported, status 1"
                % program, status == 1 and message in text and replaced and
                not new, "%r %r" % (status, text[-200:]))
    if saved is None:
        del os.environ["ASAN_OPTIONS"]
    else:
        os.environ["ASAN_OPTIONS"] = saved


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin")
    parser.add_argument("--sample")
    parser.add_argument("--work")
    parser.add_argument("--no-memory-limit", action="store_true")
    parser.add_argument("--make-wal", nargs=2)
    parser.add_argument("--keep-shm", action="store_true")
    a = parser.parse_args()
    if a.make_wal:
        make_wal(a.make_wal[0], a.make_wal[1], a.keep_shm)
        return 0
    r = Runner(a.bin, a.work)
    wal_cases(r, a.sample)
    special_inputs(r, a.sample)
    full_disk(r, a.sample)
    survey_logs_as_outputs(r, a.sample)
    durable_outputs(r)
    replaced_outputs(r)
    if not a.no_memory_limit:  # sanitizers need more address space than that
        memory_limit(r)
    print("hostile: %d passed, %d failed" % (r.passed, len(r.failed)))
    return 1 if r.failed else 0


if __name__ == "__main__":
    sys.exit(main())
