"""What the test tools that run the programs on several logs share."""
import os
import shutil
import subprocess

TRACKS = (".gps", ".gpsxml")


def run(program, args, folder, env=None):
    """Runs a program in a folder, under env or else UTC; a failure ends
    the tool."""
    done = subprocess.run([program] + args, cwd=folder,
                          env=env or dict(os.environ, TZ="UTC", LC_ALL="C"),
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


def scratch_copies(work, files):
    """For each log of \p files (a track following its log): a fresh folder
    under \p work holding a copy of the log and of its track, given as
    (folder, log path, log name, track name or None)."""
    shutil.rmtree(work, ignore_errors=True)
    for number, (log, track) in enumerate(log_pairs(files)):
        folder = os.path.join(work, str(number))
        os.makedirs(folder)
        name = os.path.basename(log)
        shutil.copy(log, os.path.join(folder, name))
        track_name = None
        if track:
            track_name = os.path.basename(track)
            shutil.copy(track, os.path.join(folder, track_name))
        yield folder, log, name, track_name
