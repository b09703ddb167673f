#!/usr/bin/env python3
# person_window.py -- a newcomer's first flights, tried as a person tries them: the program started as
# the README's quick start says (./run.sh planes/NAME.txt), in a real window on an X server of its own
# (Xvfb) with a window manager (openbox), the keys of docs/first-flights.md typed with xdotool at a
# person's pace, and each flight judged from its recording.
#
#   tests/person_window.py TEST-BUILD [--tries N] [--jobs J] [--seed S] [--program AEROVANT] [NAME...]
#
# TEST-BUILD is a build with the tests (build-test after ./test.sh): its aerovant-pilot reads the recipe
# for NAME (default and trainer when none is named) from docs/first-flights.md and times the keys as a
# person types them (tests/hangar/pilot.h: a quarter second's reaction after each moment, 0.1 to 0.2 s
# between keys, every key up to 0.15 s early or late); its aerovant-replay replays the recording and
# aerovant-pilot judges the trace as the hangar test does (off the ice, half a circle of turn, a
# touch-down without a crash, at rest at the end). The seconds of the recipe count from the space bar
# that leaves the title screen. Each try records with --record, so the judged flight is the window's
# own. --program runs that program instead of run.sh. Prints every try and the counts; exits 1 when an
# airplane flew fewer than 9 tries in 10. Takes about 65 s a try, J tries at once (4).
import argparse
import concurrent.futures
import os
import random
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import xwindow as w  # noqa: E402  (re-executes under the system python when Xlib is elsewhere)

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REACTION = 0.25        # from the title screen to the space bar, before the person's jitter
JITTER = 0.15
PASSES_PER_SECOND = 60
launch_lock = threading.Lock()   # run.sh's build step, one at a time


def flights():
    """FILE -> FRAMES from tests/hangar/flights.txt (how long the hangar flies each)."""
    out = {}
    with open(os.path.join(SOURCE, "tests/hangar/flights.txt")) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, frames = line.split()[:2]
                out[name[:-4]] = int(frames)
    return out


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=kw.pop("timeout", 120), **kw)


def planned_presses(pilot, name, seed):
    """The recipe's keys as a person types them: [(pass, key)], and the recipe itself."""
    recipe = run([pilot, "recipe", os.path.join(SOURCE, "docs/first-flights.md"), name])
    if recipe.returncode != 0:
        raise RuntimeError(recipe.stderr.strip())
    typed = run([pilot, "typed", str(seed), recipe.stdout.strip()]).stdout.split()
    return [(int(typed[i][1:]), typed[i + 1]) for i in range(0, len(typed), 2)], recipe.stdout.strip()


def taken_keys(recording):
    """[(pass, key)] the window took, from the recording's keys lines (the title's key is before @0)."""
    taken = []
    with open(recording) as f:
        for line in f:
            if line.startswith("keys "):
                tokens = line.split()[1:]
                frame = None
                for t in tokens:
                    if t.startswith("@"):
                        frame = int(t[1:])
                    elif frame is not None:
                        taken += [(frame, k) for k in t]
    return taken


def find_window(server, env, timeout):
    """The program's window under the window manager's frame (xdotool looks through the frames)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = run(["xdotool", "search", "--onlyvisible", "--name", "^Aerovant"], env=env, timeout=20).stdout.split()
        if found:
            return server.x.create_resource_object("window", int(found[0]))
        time.sleep(0.2)
    return None


def one_try(options, name, frames, index, seed):
    presses, recipe = planned_presses(options.pilot, name, seed)
    rng = random.Random(seed)
    with tempfile.TemporaryDirectory(prefix="aerovant-person-") as work:
        server = w.XServer(work, "1280x1024x24")
        env = dict(w.base_environment(work), DISPLAY=server.name)
        program = None
        try:
            server.start_manager(("openbox",))
            recording = os.path.join(work, "try.flight")
            command = ([options.program] if options.program else ["./run.sh"]) + ["planes/%s.txt" % name,
                                                                                    "--record", recording]
            log = open(os.path.join(work, "program.log"), "w+")
            with launch_lock:
                program = subprocess.Popen(command, cwd=SOURCE, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                           stderr=subprocess.STDOUT)
                window = find_window(server, env, 120)
            if window is None:
                log.seek(0)
                return False, "no window: " + log.read()[-500:], None
            ok, _, _ = w.wait_for_picture(server.x, window, w.looks_like_title, 30)
            if not ok:
                return False, "no title screen", None
            xdo = ["xdotool"]
            run(xdo + ["windowactivate", "--sync", str(window.id)], env=env, timeout=20)
            time.sleep(max(0.0, REACTION + rng.uniform(-JITTER, JITTER)))
            run(xdo + ["key", "space"], env=env, timeout=20)
            start = time.monotonic()
            for frame, key in presses:
                delay = start + frame / PASSES_PER_SECOND - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
                run(xdo + ["key", key], env=env, timeout=20)
            delay = start + frames / PASSES_PER_SECOND + 1 - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            run(xdo + ["key", "q"], env=env, timeout=20)
            status = program.wait(timeout=30)
            if status != 0 or not os.path.exists(recording):
                log.seek(0)
                return False, "the program ended with %r: %s" % (status, log.read()[-500:]), None
            trace = os.path.join(work, "trace.csv")
            replay = run([options.replay, "--flight", recording, "--frames", str(frames), "--trace", trace])
            if "the flight replays exactly" not in replay.stderr:
                return False, "the recording does not replay: " + replay.stderr.strip(), None
            verdict = run([options.pilot, "judge", trace])
            taken = taken_keys(recording)[:len(presses)]   # then the q that ended it
            late = [t - p for (p, _), (t, _) in zip(presses, taken)]
            same = [k for _, k in taken] == [k for _, k in presses]
            spread = "keys taken %d to %d passes after the plan%s" % (
                min(late), max(late), "" if same else " (NOT the planned keys: %s)" % "".join(k for _, k in taken))
            return verdict.returncode == 0 and same, verdict.stdout.strip(), spread
        finally:
            if program is not None and program.poll() is None:
                program.kill()
                program.wait()
            server.stop()


def main():
    w.need_xlib("person_window")
    parser = argparse.ArgumentParser(description="first flights in a real window, at a person's pace")
    parser.add_argument("build", help="a build with the tests (aerovant-replay, tests/aerovant-pilot)")
    parser.add_argument("names", nargs="*", default=["default", "trainer"])
    parser.add_argument("--tries", type=int, default=10)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--seed", type=int, default=1800)
    parser.add_argument("--program", help="fly with this program instead of ./run.sh")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    options.pilot = os.path.join(build, "tests/aerovant-pilot")
    options.replay = os.path.join(build, "aerovant-replay")
    if options.program:
        options.program = os.path.abspath(options.program)
    for tool in ("Xvfb", "xdotool", "openbox"):
        if subprocess.run(["which", tool], capture_output=True).returncode != 0:
            print("person_window: %s is missing" % tool)
            return 77
    lengths = flights()
    print("seeds %d and on; the program: %s" % (options.seed, options.program or "./run.sh"), flush=True)
    jobs = [(name, i, options.seed + 100 * n + i) for n, name in enumerate(options.names) for i in range(options.tries)]
    results = {}
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        futures = {pool.submit(one_try, options, name, lengths[name], i, seed): (name, i, seed)
                   for name, i, seed in jobs}
        for future in concurrent.futures.as_completed(futures):
            name, i, seed = futures[future]
            try:
                ok, verdict, spread = future.result()
            except Exception as error:   # a try that could not be run counts as failed
                ok, verdict, spread = False, "could not be run: %s" % error, None
            results.setdefault(name, []).append(ok)
            print("%s try %d (seed %d): %s%s" % (name, i + 1, seed, verdict, "; " + spread if spread else ""),
                  flush=True)
    failed = False
    for name in options.names:
        flown = sum(results.get(name, []))
        print("%s: %d of %d tries in the window flew, turned and landed" % (name, flown, options.tries))
        failed = failed or flown * 10 < 9 * options.tries
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
