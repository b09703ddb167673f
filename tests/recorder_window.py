#!/usr/bin/env python3
# recorder_window.py -- the flight recorder in a real window, on an X server of its own (Xvfb).
#
#   recorder_window.py AEROVANT AEROVANT-REPLAY
#
# Checks, each with a bounded wait:
#   - --help and --version print and exit 0, bad arguments exit 2, a bad recording names its line;
#   - an unwritable --record path is an error before any window opens (status 2, nothing shown);
#   - a flight flown with real key events (xdotool) and --record writes a recording, and the headless
#     replay of it agrees with every check value;
#   - --play shows the same pictures as the headless replay: paused at chosen passes, every pixel of
#     the window is the page the replay tool wrote for that pass; keys typed while watching do not fly
#     (the play still agrees with every check), and the play ends by itself as recorded;
#   - q stops watching at once, with status 0;
#   - closing the window ends a recording properly (Esc, the end line), and it replays exactly;
#   - a recording without an airplane file plays with the file prompt answered from the recording;
#   - SIGHUP, SIGQUIT, SIGTERM and a lost display end a recorded flight with its end line, and it
#     replays exactly; a recording into a FIFO whose reader leaves lets the flight go on, status 1;
#   - --play of a FIFO or a device is refused at once; names in messages are shown escaped.
# The window helpers (Xvfb, finding the window, its pixels) are tests/support/xwindow.py. Exit 77 (skipped)
# when Xvfb, xdotool, ImageMagick's convert or python3-xlib is missing.
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import xwindow as w  # noqa: E402  (re-executes under the system python when Xlib is elsewhere)

PAUSES = (40, 130)   # passes compared by pixels; inside the recorded flight


def command_line(aerovant, work, env):
    """Arguments that end the program before any window: help, version, usage errors, bad recordings."""
    bad = os.path.join(work, "bad.flight")
    with open(bad, "w") as f:
        f.write("aerovant-recording 1\nairplane-file a\nkeys @1 \\q\n")
    fifo = os.path.join(work, "play.fifo")
    os.mkfifo(fifo)
    for args, status, text in ((["--play", fifo], 2, "cannot read the recording '%s': not a regular file" % fifo),
                               (["--play", "/dev/zero"], 2, "cannot read the recording '/dev/zero': not a regular file"),
                               (["--\x1b[2J\x9b"], 2, "unknown option '--\\x1b[2J\\xc2\\x9b'"),
                               (["--play", "no\x1b]0;x\x07.flight"], 2, "'no\\x1b]0;x\\x07.flight'"),
                               (["--help"], 0, "Usage: aerovant"), (["--version"], 0, "\nLicense MIT"),
                               (["--bogus"], 2, "unknown option '--bogus'. Try 'aerovant --help'.\n"), (["a.txt", "b.txt"], 2, "Usage: aerovant"),
                               (["--play", bad], 2, bad + ":3: bad escape"),
                               (["--play", os.path.join(work, "none.flight")], 2, "cannot read the recording")):
        try:
            result = subprocess.run([aerovant] + args, capture_output=True, env=env, timeout=20)
        except subprocess.TimeoutExpired:
            w.check(False, "aerovant %r: ends at once" % args)
            continue
        out = (result.stdout + result.stderr).decode("utf-8", "replace")
        w.check(result.returncode == status and text in out and not any(c in out for c in "\x1b\x07\x9b"),
                "aerovant %r: status %d and %r, no control byte (got %r, %r)" % (args, status, text, result.returncode,
                                                                                  out[:200]))


def unwritable_record(aerovant, airplane, work, env):
    process, log = w.start([aerovant, airplane, "--record", os.path.join(work, "no-such-dir", "f.flight")], work,
                         env, "unwritable")
    status, out = w.finish(process, log, 20)
    w.check(status == 2 and "cannot write the recording" in out,
            "an unwritable recording path: status 2 and a message before the window (got %r, %r)" % (status, out))


def record_flight(server, aerovant, airplane, work, env, flight):
    process, log = w.start([aerovant, airplane, "--record", flight], work, env, "record")
    try:
        window = w.find_window(server.x, "Aerovant", 20)
        if not w.check(window is not None, "record: the window appears"):
            return False
        ok, counts, total = w.wait_for_picture(server.x, window, w.looks_like_title, 20)
        w.check(ok, "record: the title screen is shown")
        w.focus(server, window)
        time.sleep(0.5)   # the title waits a while, as a pilot's would
        w.send_keys(server, "space")
        ok, counts, total = w.wait_for_picture(server.x, window, w.looks_like_flight, 20)
        w.check(ok, "record: the flight is shown")
        # Full throttle, then pull up in steps, roll a little, zoom; keys typed with pauses between.
        for keys, pause in ((["s"], 0.8), (["2", "2", "2", "2", "2", "2"], 0.6), (["4"], 0.4), (["plus"], 0.4),
                            (["5", "8"], 0.6), (["6", "6"], 0.5)):
            w.send_keys(server, *keys)
            time.sleep(pause)
        w.send_keys(server, "q")
    finally:
        status, out = w.finish(process, log, 30)
    w.check(status == 0, "record: quits with status 0 (got %r) %s" % (status, out[-300:]))
    text = open(flight).read() if os.path.exists(flight) else ""
    flown = len(re.findall(r"^keys @\d+ ", text, re.M))
    w.check(flown >= 14, "record: the recording holds the keys flown (%d, want at least 14)" % flown)
    w.check(re.search(r"^end \d+ [0-9a-f]{16}$", text, re.M) is not None, "record: the recording has its end")
    w.check(re.search(r"^title-seconds ", text, re.M) is not None, "record: the title's wait is recorded")
    return status == 0


def play_matches_replay(server, aerovant, replay_tool, work, env, flight):
    pictures = os.path.join(work, "pictures")
    os.makedirs(pictures, exist_ok=True)
    status, err = w.replay(replay_tool, ["--flight", flight, "--png", pictures, "--every", "10"], work)
    w.check(status == 0 and "replays exactly" in err, "headless replay of the window's recording agrees: %s" % err.strip())

    args = [aerovant, "--play", flight]
    for p in PAUSES:
        args += ["--pause-at", str(p)]
    process, log = w.start(args, work, env, "play")
    try:
        window = w.find_window(server.x, "Aerovant", 20)
        if not w.check(window is not None, "play: the window appears"):
            return
        ok, counts, total = w.wait_for_picture(server.x, window, w.looks_like_title, 20)
        w.check(ok, "play: the title screen is shown")
        w.focus(server, window)
        for i, p in enumerate(PAUSES):
            title = "Aerovant (paused at pass %d)" % p
            if not w.check(w.wait_for_title(server, window, title, 30), "play: pauses at pass %d" % p):
                return
            page = w.png_rgb(os.path.join(pictures, "frame-%06d.png" % p))
            width, height, pixels, wrong = w.shown_page(server, window, page)
            w.check(wrong == 0, "play: at pass %d the window shows the replay's picture (%d of %d pixels differ)"
                    % (p, wrong, width * height))
            if i == 0:
                w.send_keys(server, "i", "8", "8", "x")   # typed while paused: must not fly
            w.send_keys(server, "space")
            if i == 0:
                w.send_keys(server, "2", "2", "minus")    # typed while playing: must not fly either
    finally:
        status, out = w.finish(process, log, 60)
    w.check(status == 0 and "replays exactly" in out,
            "play: runs to the recorded end and agrees with every check (status %r) %s" % (status, out.strip()[-300:]))


def quit_play(server, aerovant, work, env, flight):
    process, log = w.start([aerovant, "--play", flight], work, env, "play-quit")
    try:
        window = w.find_window(server.x, "Aerovant", 20)
        if not w.check(window is not None, "play-quit: the window appears"):
            return
        ok, counts, total = w.wait_for_picture(server.x, window, w.looks_like_flight, 20)
        w.check(ok, "play-quit: the flight is shown")
        w.focus(server, window)
        w.send_keys(server, "q")
        begun = time.time()
    finally:
        status, out = w.finish(process, log, 20)
    w.check(status == 0 and "stopped watching" in out and time.time() - begun < 5,
            "play-quit: q stops watching at once with status 0 (%r) %s" % (status, out.strip()[-200:]))


def record_until_closed(server, aerovant, replay_tool, airplane, work, env):
    """Closing the window ends a recording properly too: the close reads as Esc, the end line is there,
    and the replay agrees."""
    flight = os.path.join(work, "closed.flight")
    process, log, window = into_recorded_flight(server, aerovant, airplane, work, env, flight, "record-close")
    try:
        if not w.check(window is not None, "record-close: the window appears"):
            return
        w.close_window(server, window)
    finally:
        status, out = w.finish(process, log, 30)
    text = open(flight).read() if os.path.exists(flight) else ""
    w.check(status == 0 and re.search(r"^keys @\d+ \\e\nend \d+ [0-9a-f]{16}\n\Z", text, re.M) is not None,
            "record-close: closing the window ends the recording with Esc and its end line (status %r)" % status)
    status, err = w.replay(replay_tool, ["--flight", flight], work)
    w.check(status == 0 and "replays exactly" in err, "record-close: the headless replay agrees: %s" % err.strip())


def into_recorded_flight(server, aerovant, airplane, work, env, flight, name):
    """Starts a recording in the window and flies a little; returns the process and its log."""
    process, log = w.start([aerovant, airplane, "--record", flight], work, env, name)
    window = w.find_window(server.x, "Aerovant", 20)
    if window is not None:
        w.wait_for_picture(server.x, window, w.looks_like_title, 20)
        w.focus(server, window)
        w.send_keys(server, "s")
        w.wait_for_picture(server.x, window, w.looks_like_flight, 20)
        w.send_keys(server, "2", "2")
        time.sleep(1.5)
    return process, log, window


def ended_and_replays(replay_tool, work, flight, name):
    text = open(flight).read() if os.path.exists(flight) else ""
    w.check(re.search(r"\nend \d+ [0-9a-f]{16}\n\Z", text) is not None,
            "%s: the recording ends with its end line (%r)" % (name, text[-120:]))
    status, err = w.replay(replay_tool, ["--flight", flight], work)
    w.check(status == 0 and "replays exactly" in err, "%s: the headless replay agrees: %s" % (name, err.strip()))


def record_until_signal(server, aerovant, replay_tool, airplane, work, env, sig):
    """A signal that ends the program (a closed terminal, Ctrl-\\) closes the recording first."""
    name = "record-" + sig.name
    flight = os.path.join(work, name + ".flight")
    process, log, window = into_recorded_flight(server, aerovant, airplane, work, env, flight, name)
    try:
        if not w.check(window is not None, "%s: the window appears" % name):
            return
        process.send_signal(sig)
    finally:
        status, out = w.finish(process, log, 20)
    w.check(status == -sig, "%s: ends by the signal (status %r) %s" % (name, status, out[-200:]))
    ended_and_replays(replay_tool, work, flight, name)


def record_until_display_lost(aerovant, replay_tool, airplane, work, env_base):
    """The X server gone: the window ends at once, and the recording has its end line."""
    name = "record-display-lost"
    flight = os.path.join(work, name + ".flight")
    server = w.XServer(work)
    try:
        env = dict(env_base, DISPLAY=server.name)
        process, log, window = into_recorded_flight(server, aerovant, airplane, work, env, flight, name)
        if w.check(window is not None, "%s: the window appears" % name):
            server.process.send_signal(signal.SIGKILL)
            server.process.wait()
        status, out = w.finish(process, log, 20)
    finally:
        server.stop()
    w.check(status not in (None, 0) and "lost the connection to the display" in out,
            "%s: ends, non-zero, saying why (status %r) %s" % (name, status, out[-200:]))
    ended_and_replays(replay_tool, work, flight, name)


def record_into_fifo_whose_reader_leaves(server, aerovant, airplane, work, env):
    """Only the recording fails: the window flies on and says so at the end, status 1."""
    name = "record-fifo"
    fifo = os.path.join(work, "record.fifo")
    os.mkfifo(fifo)
    reader = subprocess.Popen(["head", "-c", "100", fifo], stdout=subprocess.DEVNULL)
    time.sleep(0.3)
    process, log, window = into_recorded_flight(server, aerovant, airplane, work, env, fifo, name)
    try:
        if not w.check(window is not None, "%s: the window appears" % name):
            return
        reader.wait(timeout=10)
        time.sleep(1.5)   # a check line is written after the reader left
        w.check(process.poll() is None, "%s: the window flies on after its recording failed" % name)
        w.send_keys(server, "q")
    finally:
        status, out = w.finish(process, log, 20)
    w.check(status == 1 and "cannot write the recording" in out and "Broken pipe" in out,
            "%s: says so at the end, status 1 (status %r) %s" % (name, status, out[-200:]))


def play_without_airplane(server, aerovant, replay_tool, work, env):
    """A recording whose airplane was missing: the file prompt's answer comes from the recording, in
    text mode, before the window opens."""
    flight = os.path.join(work, "prompt.flight")
    status, err = w.replay(replay_tool, ["--keys", "y t @2 s @40 22", "--frames", "90", "--record", flight], work)
    if not w.check(status == 0, "headless recording without an airplane file: %s" % err.strip()):
        return
    process, log = w.start([aerovant, "--play", flight], work, env, "play-prompt")
    status, out = w.finish(process, log, 30)
    w.check(status == 0 and "Use default airplane?" in out and "replays exactly" in out,
            "play: the prompt's answer comes from the recording (status %r) %s" % (status, out.strip()[-300:]))


def main():
    w.need_xlib("recorder_window")
    if len(sys.argv) < 3:
        print("usage: recorder_window.py AEROVANT AEROVANT-REPLAY", file=sys.stderr)
        return 2
    aerovant, replay_tool = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if w.tools_missing("recorder_window", ("Xvfb", "xdotool", "convert")):
        return w.SKIP
    with tempfile.TemporaryDirectory(prefix="aerovant-recorder-") as work:
        airplane = w.default_airplane(work)
        flight = os.path.join(work, "window.flight")
        server = w.XServer(work)
        try:
            env = dict(w.base_environment(work), DISPLAY=server.name)
            command_line(aerovant, work, env)
            unwritable_record(aerovant, airplane, work, env)
            if record_flight(server, aerovant, airplane, work, env, flight):
                play_matches_replay(server, aerovant, replay_tool, work, env, flight)
                quit_play(server, aerovant, work, env, flight)
            record_until_closed(server, aerovant, replay_tool, airplane, work, env)
            play_without_airplane(server, aerovant, replay_tool, work, env)
            for sig in (signal.SIGHUP, signal.SIGQUIT, signal.SIGTERM):
                record_until_signal(server, aerovant, replay_tool, airplane, work, env, sig)
            record_into_fifo_whose_reader_leaves(server, aerovant, airplane, work, env)
        finally:
            server.stop()
        record_until_display_lost(aerovant, replay_tool, airplane, work, w.base_environment(work))
    return w.exit_status("recorder window")


if __name__ == "__main__":
    sys.exit(main())
