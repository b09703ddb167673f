#!/usr/bin/env python3
# window_pc.py -- the desktop window as a PC keyboard and a pilot expect it, on X servers of its own.
#
#   window_pc.py AEROVANT AEROVANT-REPLAY
#
# Checks, each with a bounded wait, on an Xvfb screen of 1366 x 768:
#   - the window opens at 933 x 700 (two pixel rows for each of the page's 350 rows);
#   - Alt+X after full throttle zooms out and leaves the throttle; Ctrl+Left after engine off gives
#     full throttle (flights recorded with --record in the window, read back by the replay tool);
#   - Pause holds the picture still for a second with the title "Aerovant - paused: press a key", the
#     key that resumes is swallowed, and the headless replay of the paused flight agrees with it;
#   - the title reads "crashed" after a crash flown by keys (paced by the passes its recording counts)
#     and "Aerovant" again after 'i', and says so while Caps Lock is on;
#   - after a flood of 600 keys, q quits within a second and a half of the flight's passes (90, as the
#     recording counts them);
#   - resized by another client to 32767 x 32767 (no window manager holds it to its maximum size), in
#     flight on either present path: the window is back within 8192 a side and the flight goes on;
#   - the X server killed under the program (on the title screen, in flight, and in flight on the
#     accelerated present path): the program ends within ten seconds, non-zero, with one line.
# Exit 77 (skipped) when Xvfb, xdotool or python3-xlib is missing.
import csv
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import xwindow as w  # noqa: E402  (re-executes under the system python when Xlib is elsewhere)

SCREEN = "1366x768x24"
PAUSED = "Aerovant - paused: press a key"
CRASHED = "Aerovant - crashed: press i to reset"
CAPS = "Aerovant - Caps Lock is on: letter keys do nothing"
LOST = "lost the connection to the display"


def title_window(server, timeout=20):
    """The window once it shows the title screen. The accelerated path makes SDL create its window
    again, so a window found early may go away: it is looked for again until one shows the title."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        window = w.find_window(server.x, "Aerovant", max(0.1, deadline - time.time()))
        if window is None:
            return None
        ok, counts, total = w.wait_for_picture(server.x, window, w.looks_like_title, min(2.0, max(0.1, deadline - time.time())))
        if ok:
            return window
    return None


def into_flight(server, window, name):
    w.focus(server, window)
    w.send_keys(server, "space")
    ok, counts, total = w.wait_for_picture(server.x, window, w.looks_like_flight, 20)
    return w.check(ok, "%s: the flight is shown" % name)


def replay_trace(replay_tool, flight, work):
    """The headless replay of a recording: its verdict and its trace rows."""
    trace = flight + ".csv"
    result = subprocess.run([replay_tool, "--flight", flight, "--trace", trace], capture_output=True, text=True,
                            cwd=work, timeout=120)
    rows = list(csv.DictReader(open(trace))) if os.path.exists(trace) else []
    return result.returncode == 0 and "replays exactly" in result.stderr, result.stderr.strip(), rows


def recorded_keys(flight):
    """The keys the program took in flight, as (pass, text) from the recording's key lines."""
    return [(int(m.group(1)), m.group(2)) for m in re.finditer(r"^keys @(\d+) (.*)$", open(flight).read(), re.M)]


def window_size(server, aerovant, airplane, work, env):
    process, log = w.start([aerovant, airplane], work, env, "size")
    try:
        window = title_window(server)
        if w.check(window is not None, "size: the window shows the title screen"):
            geometry = window.get_geometry()
            w.check((geometry.width, geometry.height) == (933, 700),
                    "size: on a 1366 x 768 screen the window is 933 x 700 (got %d x %d)" % (geometry.width, geometry.height))
            w.focus(server, window)
            w.send_keys(server, "Escape")
    finally:
        w.finish(process, log, 20)


def keyed_flight(server, aerovant, replay_tool, airplane, work, env, name, steps):
    """Flies steps (keys, then a pause in seconds) after full throttle, recorded; returns the replay's
    verdict, its trace rows and the recorded keys."""
    flight = os.path.join(work, name + ".flight")
    process, log = w.start([aerovant, airplane, "--record", flight], work, env, name)
    try:
        window = title_window(server)
        if not w.check(window is not None, "%s: the window shows the title screen" % name) or not into_flight(server, window, name):
            return False, "", [], []
        for keys, pause in steps:
            w.send_keys(server, *keys)
            time.sleep(pause)
        w.send_keys(server, "q")
    finally:
        status, out = w.finish(process, log, 30)
    w.check(status == 0, "%s: quits with status 0 (got %r) %s" % (name, status, out[-300:]))
    agrees, verdict, rows = replay_trace(replay_tool, flight, work)
    w.check(agrees, "%s: the headless replay of the window's recording agrees: %s" % (name, verdict))
    return agrees, verdict, rows, recorded_keys(flight)


def alt_and_ctrl_keys(server, aerovant, replay_tool, airplane, work, env):
    agrees, verdict, rows, keys = keyed_flight(server, aerovant, replay_tool, airplane, work, env, "alt-x",
                                               [(["s"], 0.5), (["alt+x"], 0.5)])
    if rows:
        last = rows[-1]
        w.check(float(last["throttle"]) == 1.0 and abs(float(last["zoom"]) - 256 / 1.5) < 1e-9,
                "alt-x: Alt+X after full throttle zooms out (0, 45 is '-') and leaves the throttle "
                "(throttle %s, zoom %s)" % (last["throttle"], last["zoom"]))
    agrees, verdict, rows, keys = keyed_flight(server, aerovant, replay_tool, airplane, work, env, "ctrl-left",
                                               [(["s"], 0.5), (["x"], 0.5), (["ctrl+Left"], 0.5)])
    if rows:
        # Full throttle, then off, then full again: in that order, at whichever passes they came.
        throttle = [float(r["throttle"]) for r in rows]
        full = throttle.index(1.0) if 1.0 in throttle else len(throttle)
        engine_off = 0.0 in throttle[full:]
        w.check(engine_off and throttle[-1] == 1.0,
                "ctrl-left: Ctrl+Left after engine off gives full throttle (0, 115 is 's'; throttle %s)"
                % rows[-1]["throttle"])


def pause_flight(server, aerovant, replay_tool, airplane, work, env):
    name = "pause"
    flight = os.path.join(work, name + ".flight")
    process, log = w.start([aerovant, airplane, "--record", flight], work, env, name)
    try:
        window = title_window(server)
        if not w.check(window is not None, "pause: the window shows the title screen") or not into_flight(server, window, name):
            return
        w.send_keys(server, "s")
        time.sleep(1.0)
        before = w.window_image(window)
        w.check(w.wait_for_change(window, before, 10), "pause: in flight at full throttle the picture moves")
        w.send_keys(server, "Pause")
        w.check(w.wait_for_title(server, window, PAUSED, 5), "pause: the title says \"%s\"" % PAUSED)
        still = w.window_image(window)
        time.sleep(1.0)
        w.check(w.window_image(window) == still, "pause: the picture stands still for a second")
        w.send_keys(server, "x")   # resumes, and is swallowed: the engine stays on
        w.check(w.wait_for_title(server, window, "Aerovant", 5), "pause: the next key resumes, the title is back")
        w.check(w.wait_for_change(window, still, 10), "pause: after the key the flight goes on")
        w.send_keys(server, "ctrl+Num_Lock")
        w.check(w.wait_for_title(server, window, PAUSED, 5), "pause: Ctrl+NumLock pauses too")
        w.send_keys(server, "z")
        w.check(w.wait_for_title(server, window, "Aerovant", 5), "pause: and the next key resumes")
        time.sleep(0.3)
        w.send_keys(server, "q")
    finally:
        status, out = w.finish(process, log, 30)
    w.check(status == 0, "pause: quits with status 0 (got %r) %s" % (status, out[-300:]))
    keys = [k for p, k in recorded_keys(flight)]
    w.check(keys == ["s", "q"], "pause: the keys that resumed never reached the program (took %r)" % keys)
    agrees, verdict, rows = replay_trace(replay_tool, flight, work)
    w.check(agrees, "pause: the paused flight equals its unpaused headless replay: %s" % verdict)


def crash_and_caps_lock_titles(server, aerovant, airplane, work, env):
    name = "crash"
    flight = os.path.join(work, name + ".flight")   # its check lines count the passes flown
    process, log = w.start([aerovant, airplane, "--record", flight], work, env, name)
    try:
        window = title_window(server)
        if not w.check(window is not None, "crash: the window shows the title screen") or not into_flight(server, window, name):
            return
        # Two seconds of the flight's passes at full throttle, a climb for one more, then the dive.
        w.send_keys(server, "s")
        if not w.check(w.wait_for_passes(flight, 120, 60), "crash: 120 passes flown (the recording's checks)"):
            return
        w.send_keys(server, *["2"] * 7)
        if not w.check(w.wait_for_passes(flight, 180, 60), "crash: 180 passes flown"):
            return
        w.send_keys(server, *["8"] * 16)
        w.check(w.wait_for_title(server, window, CRASHED, 60), "crash: after the dive the title says \"%s\"" % CRASHED)
        w.send_keys(server, "Caps_Lock")
        w.check(w.wait_for_title(server, window, CAPS, 5), "crash: with Caps Lock on the title says \"%s\"" % CAPS)
        w.send_keys(server, "Caps_Lock")
        w.check(w.wait_for_title(server, window, CRASHED, 5), "crash: Caps Lock off again: the crash again")
        w.send_keys(server, "i")
        w.check(w.wait_for_title(server, window, "Aerovant", 5), "crash: after 'i' the title is \"Aerovant\"")
        w.send_keys(server, "q")
    finally:
        status, out = w.finish(process, log, 30)
    w.check(status == 0, "crash: quits with status 0 (got %r) %s" % (status, out[-300:]))


def flood(server, aerovant, airplane, work, env):
    name = "flood"
    flight = os.path.join(work, name + ".flight")
    process, log = w.start([aerovant, airplane, "--record", flight], work, env, name)
    quit_sent = sent_after = None
    try:
        window = title_window(server)
        if not w.check(window is not None, "flood: the window shows the title screen") or not into_flight(server, window, name):
            return
        subprocess.run(["xdotool", "key", "--delay", "0"] + ["5"] * 600, env=dict(os.environ, DISPLAY=server.name),
                       check=False, timeout=60)
        time.sleep(0.5)   # the keys still typed ahead: at most 15 passes' worth
        quit_sent, sent_after = time.time(), w.passes_recorded(flight)
        w.send_keys(server, "q")
        status = process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        status = None
    finally:
        status, out = w.finish(process, log, 1)
    waited = time.time() - quit_sent if quit_sent else -1
    # In the program's passes: q was taken at most 16 passes after it was typed (15 keys typed ahead),
    # and the recording's count when it was typed lags by up to 59: 1.5 s of the flight is ample.
    taken = [p for p, k in recorded_keys(flight) if k == "q"] if os.path.exists(flight) else []
    late = taken[0] - sent_after if taken and sent_after is not None else None
    w.check(status == 0 and late is not None and late <= 90,
            "flood: after 600 keys q quits within 90 passes, 1.5 s of the flight (status %r, q taken %r passes after "
            "the last check before it was typed; %.1f s)" % (status, late, waited))


def resize_too_far(server, aerovant, airplane, work, env_base, present):
    name = "resize, %s" % present
    env = dict(env_base, AEROVANT_PRESENT=present)
    process, log = w.start([aerovant, airplane], work, env, "resize-" + present)
    try:
        window = title_window(server)
        if not w.check(window is not None, "%s: the window shows the title screen" % name) or not into_flight(server, window, name):
            return
        window.configure(width=32767, height=32767)
        server.x.sync()
        time.sleep(1.0)
        try:
            geometry = window.get_geometry()
            size = (geometry.width, geometry.height)
        except w.xerror.XError:
            size = None
        w.check(process.poll() is None and size is not None and max(size) <= 8192,
                "%s: 32767 x 32767 from another client: held to 8192, still flying (size %r, status %r)"
                % (name, size, process.poll()))
        w.send_keys(server, "q")
    finally:
        status, out = w.finish(process, log, 20)
    w.check(status == 0, "%s: quits with status 0 (got %r) %s" % (name, status, out[-300:]))


def lost_display(aerovant, airplane, work, env_base, name, in_flight, present):
    server = w.XServer(work, SCREEN)
    env = dict(env_base, DISPLAY=server.name)
    if present:
        env["AEROVANT_PRESENT"] = present
    process, log = w.start([aerovant, airplane], work, env, name)
    try:
        window = title_window(server)
        if not w.check(window is not None, "%s: the window shows the title screen" % name):
            return
        if in_flight and not into_flight(server, window, name):
            return
        server.process.send_signal(signal.SIGKILL)
        server.process.wait()
        killed = time.time()
        status, out = w.finish(process, log, 10)
        took = time.time() - killed
    finally:
        server.stop()
    lines = [line for line in out.splitlines() if line.strip()]
    w.check(status not in (None, 0) and took < 10 and len(lines) == 1 and LOST in lines[0],
            "%s: ends within 10 s, non-zero, with one line (status %r, %.1f s, %r)" % (name, status, took, out[-300:]))


def main():
    w.need_xlib("window_pc")
    if len(sys.argv) < 3:
        print("usage: window_pc.py AEROVANT AEROVANT-REPLAY", file=sys.stderr)
        return 2
    aerovant, replay_tool = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if w.tools_missing("window_pc", ("Xvfb", "xdotool")):
        return w.SKIP
    with tempfile.TemporaryDirectory(prefix="aerovant-window-pc-") as work:
        airplane = w.default_airplane(work)
        env_base = w.base_environment(work)
        server = w.XServer(work, SCREEN)
        try:
            env = dict(env_base, DISPLAY=server.name)
            window_size(server, aerovant, airplane, work, env)
            alt_and_ctrl_keys(server, aerovant, replay_tool, airplane, work, env)
            pause_flight(server, aerovant, replay_tool, airplane, work, env)
            crash_and_caps_lock_titles(server, aerovant, airplane, work, env)
            flood(server, aerovant, airplane, work, env)
            resize_too_far(server, aerovant, airplane, work, env, "software")
            resize_too_far(server, aerovant, airplane, work, env, "accelerated")
        finally:
            server.stop()
        lost_display(aerovant, airplane, work, env_base, "lost display on the title", False, None)
        lost_display(aerovant, airplane, work, env_base, "lost display in flight", True, None)
        lost_display(aerovant, airplane, work, env_base, "lost display, accelerated", True, "accelerated")
    return w.exit_status("PC window")


if __name__ == "__main__":
    sys.exit(main())
