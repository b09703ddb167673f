#!/usr/bin/env python3
# key_to_picture.py -- how long a key takes to show in the window: a key press sent through the X
# server's test extension (XTEST), then the window's pixels grabbed over and over until the panel's
# throttle bar has changed.
#
#   bench/window/key_to_picture.py [--presses N] [--taskset CPU] AEROVANT [AEROVANT...]
#
# Each program flies the default airplane in its own 933 x 700 window on an Xvfb of its own. The keys
# are 'a' and 'z' in turn (throttle a step up and down again), each after a pause of 100 to 250 ms so
# that the presses fall anywhere between the display's ticks. Several programs are measured in
# alternation, a block of presses each, and for each the script prints
#   key to picture, NAME: min A median B max C ms (N presses)
# The time runs from just before the press is sent to the first grab that shows the changed bar; a
# grab of the bar's rows costs about a tenth of a millisecond. Needs Xvfb and python3-xlib (the X
# server and the Xlib preamble are tests/support/xwindow.py).
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tests/support"))
import xwindow as w  # noqa: E402  (re-executes under the system python when Xlib is elsewhere)

WIDTH, HEIGHT = 933, 700
# The throttle bar: page row 10, columns 10 .. 210; in the 933 x 699 picture rows 20 and 21, and
# columns up to 307. The grab takes a band round it.
BAND = (0, 14, 320, 16)   # x, y, width, height in the window


class Flight:
    """One program flying in its own X server."""

    def __init__(self, program, work, name, cpu):
        self.server = w.XServer(work, log=False)
        self.name = name
        self.display_name = self.server.name
        self.x = self.server.x
        airplane = w.default_airplane(work, name + ".txt")
        env = dict(os.environ, DISPLAY=self.display_name)
        env.pop("SDL_VIDEODRIVER", None)
        command = [program, airplane]
        if cpu is not None:
            command = ["taskset", "-c", str(cpu)] + command
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, env=env)
        self.window = self.find_window()
        self.window.configure(width=WIDTH, height=HEIGHT)
        self.window.set_input_focus(w.X.RevertToParent, w.X.CurrentTime)
        self.x.sync()
        time.sleep(1.0)
        self.press("space")   # past the title
        time.sleep(1.0)

    def find_window(self):
        deadline = time.time() + 20
        while time.time() < deadline:
            for child in self.x.screen().root.query_tree().children:
                name = child.get_wm_name()
                if name and name.startswith("Aerovant") and child.get_attributes().map_state == w.X.IsViewable:
                    return child
            time.sleep(0.1)
        raise RuntimeError("no Aerovant window on " + self.display_name)

    def band(self):
        x, y, width, height = BAND
        return self.window.get_image(x, y, width, height, w.X.ZPixmap, 0xFFFFFFFF).data

    def press(self, key):
        code = self.x.keysym_to_keycode(w.XK.string_to_keysym(key))
        w.xtest.fake_input(self.x, w.X.KeyPress, code)
        w.xtest.fake_input(self.x, w.X.KeyRelease, code)
        self.x.sync()

    def measure(self, key):
        before = self.band()
        start = time.perf_counter()
        self.press(key)
        while time.perf_counter() - start < 0.5:
            if self.band() != before:
                return (time.perf_counter() - start) * 1000
        return None

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.server.stop()


def main():
    w.need_xlib("key_to_picture", 2)
    args = sys.argv[1:]
    presses, cpu = 60, None
    while args and args[0].startswith("--"):
        if args[0] == "--presses":
            presses = int(args[1])
        elif args[0] == "--taskset":
            cpu = int(args[1])
        else:
            print(__doc__ if False else "usage: key_to_picture.py [--presses N] [--taskset CPU] AEROVANT...")
            return 2
        args = args[2:]
    if not args:
        print("usage: key_to_picture.py [--presses N] [--taskset CPU] AEROVANT...")
        return 2
    rng = random.Random(22)
    results = {}
    with tempfile.TemporaryDirectory(prefix="aerovant-keys-") as work:
        flights = []
        try:
            for i, program in enumerate(args):
                flights.append(Flight(program, work, "program%d" % i, cpu))
                results[i] = []
            block = 10
            for start in range(0, presses, block):
                for i, flight in enumerate(flights):
                    for k in range(block):
                        time.sleep(rng.uniform(0.10, 0.25))
                        ms = flight.measure("a" if (start + k) % 2 == 0 else "z")
                        if ms is not None:
                            results[i].append(ms)
        finally:
            for flight in flights:
                flight.stop()
    for i, program in enumerate(args):
        t = results[i]
        if not t:
            print("key to picture, %s: no change seen" % program)
            continue
        print("key to picture, %s: min %.1f median %.1f max %.1f ms (%d presses)"
              % (program, min(t), statistics.median(t), max(t), len(t)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
