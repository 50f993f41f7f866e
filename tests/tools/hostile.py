#!/usr/bin/env python3
"""Runs the three programs on paths and media that a fixture folder cannot
hold, as a careless or hostile user would give them:

- a .kismet database left by a Kismet that was killed (its -wal, with and
  without its -shm), in a writable and in a read-only folder: the output of
  the same database checkpointed, and every file beside it unchanged;
- FIFOs and devices as inputs: refused at once, never waited on;
- inputs whose reading fails (EIO): status 1 with the read-failure message;
- a full disk as the output: status 1 with the write-failure message;
- a log too large for the memory allowed: a message and status 1, no abort.

    hostile.py --bin BUILD/bin --sample KISMETDB --work DIR [--no-memory-limit]
    hostile.py --make-wal SOURCE.kismet TARGET.kismet [--keep-shm]

Every run is bounded in time. The second form writes a WAL database as a
killed writer leaves it (the fixture of the whole-run cases).
"""
import argparse
import os
import resource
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
    if not a.no_memory_limit:  # sanitizers need more address space than that
        memory_limit(r)
    print("hostile: %d passed, %d failed" % (r.passed, len(r.failed)))
    return 1 if r.failed else 0


if __name__ == "__main__":
    sys.exit(main())
