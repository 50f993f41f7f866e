"""What the test tools that run the programs on several logs share."""
import os
import subprocess

TRACKS = (".gps", ".gpsxml")


def run(program, args, folder):
    """Runs a program in \\p folder under UTC; a failure ends the tool."""
    done = subprocess.run([program] + args, cwd=folder,
                          env=dict(os.environ, TZ="UTC", LC_ALL="C"),
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120)
    if done.returncode != 0 or done.stderr:
        raise SystemExit("%s %s: status %d, %r" % (
            os.path.basename(program), " ".join(args), done.returncode,
            done.stderr[:300]))


def log_pairs(files):
    """(log, track or None) of a list in which a track follows its log."""
    pairs, files = [], list(files)
    while files:
        log = files.pop(0)
        track = files.pop(0) if files and files[0].endswith(TRACKS) else None
        pairs.append((log, track))
    return pairs
