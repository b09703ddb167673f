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
# grab of the bar's rows costs about a tenth of a millisecond. Needs Xvfb and python3-xlib.
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

try:
    from Xlib import X, XK, display as xdisplay
    from Xlib.ext import xtest
except ImportError:
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") \
            and not os.environ.get("KEY_TO_PICTURE_REEXEC"):
        os.environ["KEY_TO_PICTURE_REEXEC"] = "1"
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    print("key_to_picture: python3-xlib is missing")
    sys.exit(2)

DEFAULT_AIRPLANE = "0.005\n0.01\n0.001\n0.01\n0.2\n0.1\n256\nF\n"
WIDTH, HEIGHT = 933, 700
# The throttle bar: page row 10, columns 10 .. 210; in the 933 x 699 picture rows 20 and 21, and
# columns up to 307. The grab takes a band round it.
BAND = (0, 14, 320, 16)   # x, y, width, height in the window


class Flight:
    """One program flying in its own X server."""

    def __init__(self, program, work, name, cpu):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        self.name = name
        self.display_name = ":" + number.decode().strip()
        self.x = xdisplay.Display(self.display_name)
        airplane = os.path.join(work, name + ".txt")
        with open(airplane, "w") as f:
            f.write(DEFAULT_AIRPLANE)
        env = dict(os.environ, DISPLAY=self.display_name)
        env.pop("SDL_VIDEODRIVER", None)
        command = [program, airplane]
        if cpu is not None:
            command = ["taskset", "-c", str(cpu)] + command
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, env=env)
        self.window = self.find_window()
        self.window.configure(width=WIDTH, height=HEIGHT)
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.x.sync()
        time.sleep(1.0)
        self.press("space")   # past the title
        time.sleep(1.0)

    def find_window(self):
        deadline = time.time() + 20
        while time.time() < deadline:
            for child in self.x.screen().root.query_tree().children:
                name = child.get_wm_name()
                if name and name.startswith("Aerovant") and child.get_attributes().map_state == X.IsViewable:
                    return child
            time.sleep(0.1)
        raise RuntimeError("no Aerovant window on " + self.display_name)

    def band(self):
        x, y, w, h = BAND
        return self.window.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data

    def press(self, key):
        code = self.x.keysym_to_keycode(XK.string_to_keysym(key))
        xtest.fake_input(self.x, X.KeyPress, code)
        xtest.fake_input(self.x, X.KeyRelease, code)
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
        self.xvfb.terminate()
        self.xvfb.wait()


def main():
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
