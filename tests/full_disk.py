#!/usr/bin/env python3
"""full_disk.py AEROVANT-REPLAY [AEROVANT] -- the programs' outputs on a disk that fills up.

A full disk is made by a file size limit (RLIMIT_FSIZE, its signal ignored): a write past it fails with
EFBIG as one past a full disk fails with ENOSPC. Every output is then written whole or removed, and
every message says why, after the program's name: the plot (written at the end), the trace and the
recording of the replay tool, and the desktop's recording (its end written on the way out); /dev/full
too, which takes nothing at all.
"""
import os
import resource
import signal
import subprocess
import sys
import tempfile

replay = os.path.abspath(sys.argv[1])
aerovant = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
work = tempfile.mkdtemp(prefix="aerovant-full-")
env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=os.path.join(work, "home"))
env.pop("XDG_CONFIG_HOME", None)
failed = False
too_large = os.strerror(27)   # EFBIG


def check(what, condition, detail=""):
    global failed
    print(("ok    " if condition else "FAIL  ") + what + ("" if condition else "  " + detail))
    failed = failed or not condition


def run(args, limit=None, stdin=""):
    def limited():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    p = subprocess.run(args, input=stdin.encode(), cwd=work, env=env, capture_output=True, timeout=120,
                       preexec_fn=limited if limit is not None else None)
    return p.returncode, p.stderr.decode(errors="replace")


def exists(name):
    return os.path.exists(os.path.join(work, name))


flight = ["--keys", "y @0 2 2 2 2 2 2", "--frames", "600"]
status, _ = run([replay] + flight + ["--plot", "whole.svg", "--trace", "whole.csv", "--record", "whole.flight"])
sizes = {n: os.path.getsize(os.path.join(work, n)) for n in ("whole.svg", "whole.csv", "whole.flight")}
check("the outputs written on a roomy disk", status == 0 and all(sizes.values()), str(sizes))

# Each output alone on a disk with room for half of it.
for option, name in [("--plot", "cut.svg"), ("--trace", "cut.csv"), ("--record", "cut.flight")]:
    whole = sizes["whole" + name[3:]]
    status, err = run([replay] + flight + [option, name], limit=whole // 2)
    check("%s on a full disk: status 1" % option, status == 1, "status %d: %s" % (status, err))
    told = [line for line in err.splitlines() if "cannot write" in line]
    check("%s on a full disk: told with the program's name and the reason" % option,
          len(told) > 0 and all(line.startswith("aerovant-replay: ") and too_large in line for line in told), err)
    if option == "--record":
        # A recording is what a crash leaves: whole lines, the last flushed one kept for its checks.
        text = open(os.path.join(work, name), errors="replace").read()
        check("--record on a full disk: whole lines", text.endswith("\n"), text[-80:])
    else:
        check("%s on a full disk: nothing half-written left" % option, not exists(name), name)
for option in ["--plot", "--trace", "--record"]:
    status, err = run([replay] + flight + [option, "/dev/full"])
    check("%s /dev/full: status 1, told why" % option, status == 1 and "aerovant-replay: " in err and
          os.strerror(28) in err, "status %d: %s" % (status, err))

if aerovant is not None:
    # The desktop's recording: the header fits, the file prompt's answer does not.
    header = "aerovant-recording 1\nairplane-missing no-such.txt\n"
    status, err = run([aerovant, "no-such.txt", "--record", "desk.flight"], limit=len(header), stdin="n\n")
    told = [line for line in err.splitlines() if "cannot write the recording" in line]
    check("the desktop's recording on a full disk: told with the program's name and the reason",
          len(told) == 1 and told[0].startswith("aerovant: ") and too_large in told[0], err)
    check("the desktop's recording on a full disk: status 1", status == 1, "status %d" % status)

if failed:
    sys.exit(1)
subprocess.run(["rm", "-rf", work])
