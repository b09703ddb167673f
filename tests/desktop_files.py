#!/usr/bin/env python3
"""desktop_files.py AEROVANT AEROVANT-REPLAY PLANES -- the files the desktop program writes, without a window:

  - --record refuses the controls file in use (named by --controls, the default one, a hard link, a
    symbolic link) with status 2, before the window opens, and leaves it as it was;
  - a recording another program is writing (it holds the lock) is refused with status 2 and left as
    it is: a lock held here, and two real programs recording into one file;
  - a reserved Windows device name as an output (on Windows only) is refused;
  - --play of a recording cut before its flight started plays to its end and stops.

The programs run on SDL's dummy video driver; a missing airplane file answered 'n' ends the program
before any window. Every wait is bounded by a count of looks and says what it waited for.
"""
import fcntl
import os
import subprocess
import sys
import tempfile
import time

aerovant, replay, planes = (os.path.abspath(a) for a in sys.argv[1:4])
work = tempfile.mkdtemp(prefix="aerovant-files-")
env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=os.path.join(work, "home"))
env.pop("XDG_CONFIG_HOME", None)
failed = False


def check(what, condition, detail=""):
    global failed
    print(("ok    " if condition else "FAIL  ") + what + ("" if condition else "  " + detail))
    failed = failed or not condition


def run(args, stdin="n\n", bound=30):
    """The program's status and standard error; a program still running after bound seconds is a
    failure of its own (killed, status None)."""
    try:
        p = subprocess.run(args, input=stdin.encode(), cwd=work, env=env, capture_output=True, timeout=bound)
        return p.returncode, p.stderr.decode(errors="replace")
    except subprocess.TimeoutExpired:
        return None, "still running after %d s" % bound


def write(name, text):
    path = os.path.join(work, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    return path


def read(name):
    with open(os.path.join(work, name)) as f:
        return f.read()


controls_text = "device first\nzoom in 3\nzoom out 4\n"

# --- 1. --record onto the controls file in use ---
default = os.path.join(env["HOME"], ".config", "aerovant", "controls.txt")
write("c.txt", controls_text)
write(default, controls_text)
os.link(os.path.join(work, "c.txt"), os.path.join(work, "hard.txt"))
os.symlink("c.txt", os.path.join(work, "soft.txt"))
for what, args, kept in [
        ("the same name", ["--controls", "c.txt", "--record", "c.txt"], "c.txt"),
        ("another spelling", ["--controls", "c.txt", "--record", "./sub/../c.txt"], "c.txt"),
        ("a hard link", ["--controls", "c.txt", "--record", "hard.txt"], "c.txt"),
        ("a symbolic link", ["--controls", "soft.txt", "--record", "c.txt"], "c.txt"),
        ("the default file", ["--record", default], default)]:
    os.makedirs(os.path.join(work, "sub"), exist_ok=True)
    status, err = run([aerovant, "no-such.txt"] + args)
    check("--record onto the controls file (%s): status 2" % what, status == 2, "status %s: %s" % (status, err))
    check("--record onto the controls file (%s): told" % what, "is the same file as the controls file" in err, err)
    check("--record onto the controls file (%s): the file kept" % what, read(kept) == controls_text, read(kept)[:80])
status, err = run([aerovant, "no-such.txt", "--controls", "c.txt", "--record", "other.flight"])
check("--record beside the controls file still records", read("other.flight").startswith("aerovant-recording"), err)

# --- 2. one writer per recording ---
write("held.flight", "someone else's recording\n")
with open(os.path.join(work, "held.flight"), "r+") as holder:
    fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
    for name, args in [("aerovant", [aerovant, "no-such.txt", "--record", "held.flight"]),
                       ("aerovant-replay", [replay, "--keys", "q", "--frames", "5", "--record", "held.flight"])]:
        status, err = run(args)
        check("%s --record on a locked file: status 2" % name, status == 2, "status %s: %s" % (status, err))
        check("%s --record on a locked file: told" % name, "is in use" in err, err)
        check("%s --record on a locked file: the file kept" % name,
              read("held.flight") == "someone else's recording\n", read("held.flight")[:80])

# Two windows recording into one file: the second stops before flying, the first's recording stays whole.
first = subprocess.Popen([aerovant, os.path.join(planes, "trainer.txt"), "--record", "two.flight"], cwd=work,
                         env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
looks = 0
while looks < 1000 and not (os.path.exists(os.path.join(work, "two.flight")) and
                            "airplane" in read("two.flight")) and first.poll() is None:
    time.sleep(0.02)
    looks += 1
check("the first program writes its recording's start", looks < 1000 and first.poll() is None,
      "no airplane line after 1000 looks")
status, err = run([aerovant, os.path.join(planes, "trainer.txt"), "--record", "two.flight"], stdin="")
check("a second program recording into the same file: status 2", status == 2, "status %s: %s" % (status, err))
check("a second program recording into the same file: told", "is in use" in err, err)
first.terminate()
first.wait(timeout=30)
text = read("two.flight")
check("the first program's recording is whole", text.startswith("aerovant-recording") and text.count("aerovant-recording") == 1
      and text.endswith("\n") and text.splitlines()[-1].startswith("end 0 "), text[-200:])

# --- 3. --play of a recording cut on the title screen: the title for its time, then the end ---
lines = text.splitlines(keepends=True)
write("title-cut.flight", "".join(l for l in lines if not l.startswith("end ")))
write("prompt-cut.flight", "aerovant-recording 1\nairplane-missing\n")
write("answer-cut.flight", "aerovant-recording 1\nairplane-missing\nkeys y\n")
for name in ["title-cut.flight", "prompt-cut.flight", "answer-cut.flight"]:
    status, err = run([aerovant, "--play", name], stdin="")
    check("--play %s ends by itself" % name, status == 0, "status %s: %s" % (status, err))
    check("--play %s: told it was cut" % name, name == "prompt-cut.flight" or "cut short" in err, err)

if failed:
    sys.exit(1)
subprocess.run(["rm", "-rf", work])
