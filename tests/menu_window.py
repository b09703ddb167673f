#!/usr/bin/env python3
# menu_window.py -- the menu as a person uses it: the desktop entry's command (docs/aerovant.desktop) in
# a real window on an X server of its own (Xvfb) with a window manager (openbox), worked with keys
# typed with xdotool at a person's pace (a quarter second's reaction, 0.1 to 0.2 s between keys): Fly,
# the trainer (highlighted the first time) flown by its recipe from docs/first-flights.md, q, back in
# the menu, Your flights, the flight just flown watched to its end, back in the menu, Quit. The
# recording the menu kept replays exactly with the replay tool, and its flight is judged as the hangar
# test judges (off the ice, half a circle of turn, a touch-down without a crash, at rest). Screenshots
# of each stage are left in the work folder when --keep is given.
#
#   tests/menu_window.py AEROVANT AEROVANT-REPLAY AEROVANT-PILOT [--keep DIR]
#
# Takes about 100 s (the flight flown and watched in real time).
import argparse
import glob
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import xwindow as w  # noqa: E402  (re-executes under the system python when Xlib is elsewhere)
import person_window as person  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FLIGHT_SECONDS = 40      # the trainer stands still at 37.5 s
rng = random.Random(3200)


def pace():
    time.sleep(rng.uniform(0.1, 0.2))


def desktop_command(aerovant):
    with open(os.path.join(SOURCE, "docs/aerovant.desktop")) as f:
        for line in f:
            if line.startswith("Exec="):
                words = line.strip()[5:].split()
                return [aerovant] + words[1:]
    raise RuntimeError("no Exec line in docs/aerovant.desktop")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("aerovant")
    parser.add_argument("replay")
    parser.add_argument("pilot")
    parser.add_argument("--keep", help="copy the screenshots and the recording here")
    options = parser.parse_args()
    options.aerovant, options.replay, options.pilot = (os.path.abspath(p) for p in
                                                       (options.aerovant, options.replay, options.pilot))
    missing = w.tools_missing("menu_window", ["Xvfb", "xdotool", "openbox", "import"])
    if missing:
        return 77
    with tempfile.TemporaryDirectory(prefix="aerovant-menu-") as work:
        server = w.XServer(work, "1280x1024x24")
        env = dict(w.base_environment(work), DISPLAY=server.name, HOME=work, XDG_STATE_HOME=os.path.join(work, "state"))
        env.pop("XDG_CONFIG_HOME", None)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        program = None
        shots = []

        def key(*names):
            for name in names:
                subprocess.run(["xdotool", "key", name], env=env, timeout=20)
                pace()

        def shot(name):
            path = os.path.join(work, "menu-window-%s.png" % name)
            subprocess.run(["import", "-window", "root", path], env=env, timeout=30)
            shots.append(path)

        def find(pattern, timeout):
            return w.find_titled(server, env, pattern, timeout)

        def menu_window(what, timeout=30):
            window = find("^Aerovant - menu$", timeout)
            if w.check(window is not None, "%s: the menu's window is there" % what):
                w.focus(server, window)
                time.sleep(person.REACTION)
            return window

        try:
            time.sleep(1)   # openbox takes the screen
            command = desktop_command(options.aerovant)
            w.check(command[1:] == ["--menu"], "the desktop entry runs aerovant --menu (%r)" % command[1:])
            program, log = w.start(command, work, env, "menu")
            if menu_window("at the start") is None:
                return w.exit_status("menu window")
            shot("main")
            key("Return")                # Fly
            shot("fly")
            presses, recipe = person.planned_presses(options.pilot, "trainer", 3200)
            key("Return")                # the trainer, highlighted the first time
            flight = find("^Aerovant$", 30)
            if not w.check(flight is not None, "Enter on the trainer opens the flight's window"):
                return w.exit_status("menu window")
            ok, counts, total = w.wait_for_picture(server.x, flight, w.looks_like_title, 30)
            w.check(ok, "the title screen is shown %s" % w.describe(counts, total))
            w.focus(server, flight)
            time.sleep(person.REACTION)
            subprocess.run(["xdotool", "key", "space"], env=env, timeout=20)
            start = time.monotonic()
            for frame, k in presses:
                delay = start + frame / person.PASSES_PER_SECOND - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
                subprocess.run(["xdotool", "key", k], env=env, timeout=20)
            delay = start + FLIGHT_SECONDS - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            shot("flight")
            subprocess.run(["xdotool", "key", "q"], env=env, timeout=20)
            if menu_window("after the flight") is None:
                return w.exit_status("menu window")
            shot("after-flight")
            kept = sorted(glob.glob(os.path.join(work, "state/aerovant/flights/*.flight")))
            w.check(len(kept) == 1 and kept[0].endswith("_trainer.flight"), "the flight is kept in the state folder: %r" % kept)
            key("Escape", "Down", "Down", "Down", "Down", "Return")   # back, down to Your flights, open it
            shot("your-flights")
            key("Return")                # watch the newest
            watched = find("^Aerovant( - watching.*)?$", 30)
            w.check(watched is not None, "Enter on the flight opens it to watch")
            # It plays to its end by itself and the menu comes back.
            if menu_window("after watching", FLIGHT_SECONDS + 30) is None:
                return w.exit_status("menu window")
            shot("after-watching")
            key("Escape", "Escape")      # back from Your flights, then Esc on the main page quits
            status, output = w.finish(program, log, 30)
            w.check(status == 0, "Esc, Esc quits with status 0 (got %r): %s" % (status, output[-300:]))
            w.check("aerovant: the flight replays exactly" in output,
                    "the watched flight played exactly: %s" % output[-300:])
            if kept:
                trace = os.path.join(work, "trace.csv")
                replay = person.run([options.replay, "--flight", kept[0], "--frames", "3600", "--trace", trace])
                w.check("the flight replays exactly" in replay.stderr,
                        "the kept recording replays exactly with the replay tool: %s" % replay.stderr.strip())
                verdict = person.run([options.pilot, "judge", trace])
                w.check(verdict.returncode == 0, "the trainer's recipe flown from the menu flew, turned and landed: %s"
                        % verdict.stdout.strip())
                taken = [k for _, k in person.taken_keys(kept[0])][:len(presses)]
                w.check(taken == [k for _, k in presses], "the window took the recipe's keys: %s" % "".join(taken))
            if options.keep:
                os.makedirs(options.keep, exist_ok=True)
                for path in shots + kept:
                    shutil.copy(path, options.keep)
        finally:
            if program is not None and program.poll() is None:
                program.kill()
                program.wait()
            wm.terminate()
            wm.wait()
            server.stop()
    return w.exit_status("menu window")


if __name__ == "__main__":
    sys.exit(main())
