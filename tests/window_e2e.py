#!/usr/bin/env python3
# window_e2e.py -- the desktop program in a real window, on an X server of its own (Xvfb).
#
#   window_e2e.py AEROVANT PLANES_DIR
#
# Checks, each with its own run of AEROVANT and a bounded wait:
#   - without any display the program prints "Could not initialize graphics!" and exits with 0;
#   - the window titled "Aerovant" appears and shows the title screen (mostly black, dark and light
#     grey panels, a red ellipse), then after a key the flight (light grey background, red panel);
#   - it quits with status 0 on 'q', on Esc, and on the window's close button (a WM_DELETE_WINDOW
#     message, as a window manager sends it), on the title screen as well as in flight.
# Keys go through the X server's test extension (xdotool key, to the focused window). The airplane is
# the default one, written to a temporary directory (PLANES_DIR is not needed). Exit 77 (skipped) when
# Xvfb, xdotool or python3-xlib is missing.
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77

try:
    from Xlib import X, Xatom, display as xdisplay, error as xerror, protocol
except ImportError:
    # The system's python3-xlib, when another python3 comes first on the PATH.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") \
            and not os.environ.get("WINDOW_E2E_REEXEC"):
        os.environ["WINDOW_E2E_REEXEC"] = "1"
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    print("window_e2e: python3-xlib is missing; skipped")
    sys.exit(SKIP)

DEFAULT_AIRPLANE = "0.005\n0.01\n0.001\n0.01\n0.2\n0.1\n256\nF\n"
FAILURE_MESSAGE = "Could not initialize graphics!"
BLACK, DARK_GREY, LIGHT_GREY, RED, WHITE = (0, 0, 0), (85, 85, 85), (170, 170, 170), (170, 0, 0), (255, 255, 255)

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def tools_missing(script, tools):
    """True, having said which one is missing and that the script is skipped, when a tool is not on PATH."""
    for tool in tools:
        if shutil.which(tool) is None:
            print("%s: %s is missing; skipped" % (script, tool))
            return True
    return False


def exit_status(what):
    """The script's exit status after its checks: 1 when any failed, 0 when all of `what` passed."""
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all %s checks passed" % what)
    return 0


class XServer:
    """An Xvfb on a free display number, chosen by the server itself (-displayfd)."""

    def __init__(self, work, screen="1024x768x24"):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "xvfb.log"), "w"))
        os.close(write_end)
        number = b""
        deadline = time.time() + 20
        while time.time() < deadline and not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.x = xdisplay.Display(self.name)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def window_title(x, window):
    for prop in (x.intern_atom("_NET_WM_NAME"), Xatom.WM_NAME):
        try:
            value = window.get_full_property(prop, X.AnyPropertyType)
        except xerror.XError:
            return None
        if value is not None and value.value:
            text = value.value
            return text.decode("utf-8", "replace") if isinstance(text, bytes) else str(text)
    return None


def wait_for_title(server, window, title, timeout):
    """Whether the window's title becomes this within the timeout."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if window_title(server.x, window) == title:
            return True
        time.sleep(0.05)
    return False


def wait_for_change(window, before, timeout):
    """Whether the window's pixels differ from `before` (a window_image) within the timeout: the program
    has shown another page."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if window_image(window) != before:
            return True
        time.sleep(0.05)
    return False


def passes_recorded(recording):
    """How many passes the program has flown by the recording it is writing: its check lines, one each
    60 passes, are written out as they come (0 before the first)."""
    try:
        with open(recording) as f:
            checks = re.findall(r"^check @(\d+) ", f.read(), re.M)
    except OSError:
        return 0
    return int(checks[-1]) + 1 if checks else 0


def wait_for_passes(recording, passes, timeout):
    """Whether the program has flown this many passes (counted in its check lines: a multiple of 60)
    within the timeout; the program's own count, whatever the machine's load does to its pace."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if passes_recorded(recording) >= passes:
            return True
        time.sleep(0.05)
    return False


def window_image(window):
    """The window's pixels as the X server holds them: 4 bytes a pixel, blue, green, red, unused."""
    geometry = window.get_geometry()
    image = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
    return image.data if isinstance(image.data, bytes) else bytes(image.data, "latin-1")


def start(args, work, env, name):
    """Starts a program in work, its output in work/NAME.log."""
    log = open(os.path.join(work, name + ".log"), "w+")
    process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, env=env,
                               cwd=work)
    return process, log


def finish(process, log, timeout):
    """Its exit status (None when it had to be killed after the timeout) and its output."""
    try:
        status = process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        status = None
    log.flush()
    log.seek(0)
    return status, log.read()


def find_window(x, title, timeout):
    """The mapped top-level window with this title, or None."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            for child in x.screen().root.query_tree().children:
                if window_title(x, child) == title and child.get_attributes().map_state == X.IsViewable:
                    return child
        except xerror.XError:
            pass
        time.sleep(0.1)
    return None


def colours(x, window):
    """How many pixels of each colour the window shows, and their total."""
    try:
        geometry = window.get_geometry()
        image = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
    except xerror.XError:
        return collections.Counter(), 0
    data = image.data if isinstance(image.data, bytes) else bytes(image.data, "latin-1")
    # Depth 24 in 32-bit pixels, least significant byte first: blue, green, red, unused.
    counts = collections.Counter(zip(data[2::4], data[1::4], data[0::4]))
    return counts, geometry.width * geometry.height


def share(counts, total, colour):
    return counts[colour] / total if total else 0.0


def looks_like_title(counts, total):
    return (share(counts, total, BLACK) > 0.2 and share(counts, total, DARK_GREY) > 0.1
            and share(counts, total, LIGHT_GREY) > 0.15 and share(counts, total, RED) > 0.005
            and counts[WHITE] > 0)


def looks_like_flight(counts, total):
    return share(counts, total, LIGHT_GREY) > 0.5 and counts[RED] >= 50


def wait_for_picture(x, window, test, timeout):
    deadline = time.time() + timeout
    counts, total = collections.Counter(), 0
    while time.time() < deadline:
        counts, total = colours(x, window)
        if test(counts, total):
            return True, counts, total
        time.sleep(0.1)
    return False, counts, total


def describe(counts, total):
    top = ", ".join("%s %.1f%%" % (c, 100.0 * n / total) for c, n in counts.most_common(5)) if total else "nothing"
    return "(shown: " + top + ")"


def send_keys(server, *keys):
    subprocess.run(["xdotool", "key", "--delay", "50"] + list(keys), env=dict(os.environ, DISPLAY=server.name),
                   check=False, timeout=20)


def focus(server, window):
    x = server.x
    geometry = window.get_geometry()
    env = dict(os.environ, DISPLAY=server.name)
    subprocess.run(["xdotool", "mousemove", "--window", str(window.id), str(geometry.width // 2),
                    str(geometry.height // 2)], env=env, check=False, timeout=20)
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    x.sync()


def close_window(server, window):
    x = server.x
    protocols = x.intern_atom("WM_PROTOCOLS")
    delete = x.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    x.sync()


class Program:
    def __init__(self, aerovant, airplane, work, env, name):
        self.log = open(os.path.join(work, name + ".log"), "w+")
        self.process = subprocess.Popen([aerovant, airplane], stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT, env=env, cwd=work)

    def wait(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def output(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def base_environment(work):
    env = {k: v for k, v in os.environ.items() if k not in ("SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY")}
    # Under AddressSanitizer: this test judges the exit status of the whole desktop stack, and the
    # system libraries under SDL keep allocations past the end (D-Bus here; Mesa's GL driver, once
    # loaded to look for a GPU, leaks from a module that is unloaded again, which no suppression can
    # name). Leaks of the program's own code are caught by the unit tests, which run with detection on.
    env["LSAN_OPTIONS"] = (env.get("LSAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    return env


def without_display(aerovant, airplane, work):
    env = base_environment(work)
    env.pop("XDG_RUNTIME_DIR", None)   # no Wayland compositor to reach either
    program = Program(aerovant, airplane, work, env, "nodisplay")
    status = program.wait(30)
    program.stop()
    out = program.output()
    check(FAILURE_MESSAGE in out, "without a display: prints \"%s\" %r" % (FAILURE_MESSAGE, out[-200:]))
    check(status == 0, "without a display: exit status 0 (got %r)" % status)


def flight_run(server, aerovant, airplane, work, name, ending):
    """One run: the window and its title screen, then (unless ending on the title) the flight, then
    the ending: 'q', 'Escape', 'close-title' or 'close-flight'."""
    env = dict(base_environment(work), DISPLAY=server.name)
    program = Program(aerovant, airplane, work, env, name)
    try:
        window = find_window(server.x, "Aerovant", 20)
        if not check(window is not None, "%s: a window titled \"Aerovant\" appears" % name):
            return
        ok, counts, total = wait_for_picture(server.x, window, looks_like_title, 20)
        check(ok, "%s: the title screen is shown %s" % (name, describe(counts, total)))
        if ending == "close-title":
            close_window(server, window)
        else:
            focus(server, window)
            send_keys(server, "space")
            ok, counts, total = wait_for_picture(server.x, window, looks_like_flight, 20)
            check(ok, "%s: after a key the flight is shown %s" % (name, describe(counts, total)))
            if ending == "close-flight":
                close_window(server, window)
            else:
                send_keys(server, ending)
        status = program.wait(30)
        check(status == 0, "%s: quits with status 0 (got %r)" % (name, status))
        if status is not None and status != 0:
            print(program.output()[-2000:])
    finally:
        program.stop()


def main():
    if len(sys.argv) < 2:
        print("usage: window_e2e.py AEROVANT [PLANES_DIR]", file=sys.stderr)
        return 2
    aerovant = os.path.abspath(sys.argv[1])
    if tools_missing("window_e2e", ("Xvfb", "xdotool")):
        return SKIP
    with tempfile.TemporaryDirectory(prefix="aerovant-window-") as work:
        airplane = os.path.join(work, "default.txt")
        with open(airplane, "w") as f:
            f.write(DEFAULT_AIRPLANE)
        without_display(aerovant, airplane, work)
        server = XServer(work)
        try:
            flight_run(server, aerovant, airplane, work, "quit with q", "q")
            flight_run(server, aerovant, airplane, work, "quit with Esc", "Escape")
            flight_run(server, aerovant, airplane, work, "close in flight", "close-flight")
            flight_run(server, aerovant, airplane, work, "close on the title", "close-title")
        finally:
            server.stop()
    return exit_status("window")


if __name__ == "__main__":
    sys.exit(main())
