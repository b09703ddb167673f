# xwindow.py -- what the window tests (tests/*.py) and the window benchmarks (bench/window/*.py)
# share: python3-xlib (imported here, under the system's python3 when another one comes first on the
# PATH), an Xvfb on a display number it chooses itself (-displayfd), a window manager (openbox) with a
# bounded wait until it manages the screen, the program's window found, its pixels and colours, keys
# sent with xdotool, the program started and finished, the checks and the exit status, and the
# shipped default airplane (planes/default.txt).
#
#   sys.path.insert(0, os.path.join(CHECKOUT, "tests/support")); import xwindow as w
#   w.need_xlib("window_pc")   # skipped (77) without python3-xlib
import collections
import os
import re
import shutil
import subprocess
import sys
import time

SKIP = 77
CHECKOUT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

try:
    from Xlib import X, XK, Xatom, display as xdisplay, error as xerror, protocol
    from Xlib.ext import xtest
    XLIB = True
except ImportError:
    # The system's python3-xlib, when another python3 comes first on the PATH: the whole script again.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") \
            and not os.environ.get("AEROVANT_XLIB_REEXEC"):
        os.environ["AEROVANT_XLIB_REEXEC"] = "1"
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    XLIB = False


def need_xlib(script, status=SKIP):
    """Ends the script with `status` (skipped, by default) when python3-xlib is missing."""
    if not XLIB:
        print("%s: python3-xlib is missing; skipped" % script)
        sys.exit(status)


FAILURE_MESSAGE = "Could not initialize graphics!"
BLACK, DARK_GREY, LIGHT_GREY, RED, WHITE = (0, 0, 0), (85, 85, 85), (170, 170, 170), (170, 0, 0), (255, 255, 255)


def default_airplane(work, name="default.txt"):
    """The shipped default airplane copied into work; its path."""
    path = os.path.join(work, name)
    shutil.copyfile(os.path.join(CHECKOUT, "planes", "default.txt"), path)
    return path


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

    def __init__(self, work, screen="1024x768x24", log=True):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(work, "xvfb.log"), "w") if log else subprocess.DEVNULL)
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
            raise RuntimeError("Xvfb did not start (or did not name its display within 20 s)")
        self.name = ":" + number.decode().strip()
        self.x = xdisplay.Display(self.name)
        self.manager = None

    def start_manager(self, args=("openbox", "--sm-disable"), timeout=20):
        """A window manager on this server, once it manages the screen (it names itself on the root
        window, _NET_SUPPORTING_WM_CHECK); RuntimeError when it does not within the timeout."""
        env = dict(os.environ, DISPLAY=self.name)
        self.manager = subprocess.Popen(list(args), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check_atom = self.x.intern_atom("_NET_SUPPORTING_WM_CHECK")
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.manager.poll() is not None:
                raise RuntimeError("%s ended at once (status %d)" % (args[0], self.manager.returncode))
            value = self.x.screen().root.get_full_property(check_atom, X.AnyPropertyType)
            if value is not None and len(value.value):
                return
            time.sleep(0.05)
        raise RuntimeError("%s did not manage the screen within %d s" % (args[0], timeout))

    def stop(self):
        for process in (self.manager, self.process):
            if process is None or process.poll() is not None:
                continue
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def window_icon(x, window):
    """The window's _NET_WM_ICON as a list of numbers, or None."""
    try:
        value = window.get_full_property(x.intern_atom("_NET_WM_ICON"), X.AnyPropertyType, sizehint=100000)
    except xerror.XError:
        return None
    return list(value.value) if value is not None else None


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


def find_titled(server, env, pattern, timeout):
    """The window whose title matches the pattern, under the window manager's frame (xdotool finds it),
    within the timeout; None when none comes."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern], env=env,
                               capture_output=True, text=True, timeout=20).stdout.split()
        if found:
            return server.x.create_resource_object("window", int(found[0]))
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


def window_rgb(server, window):
    """The window's pixels as (width, height, bytes in RGB order)."""
    geometry = window.get_geometry()
    data = window_image(window)
    rgb = bytearray(geometry.width * geometry.height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]
    return geometry.width, geometry.height, bytes(rgb)


def png_rgb(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True,
                          timeout=30).stdout


def source_of(i, n, m):
    """The page pixel under the centre of window pixel i of n (the window's nearest-pixel scaling)."""
    return (2 * i + 1) * m // (2 * n)


def differing_pixels(window_size, window_pixels, page):
    """How many window pixels differ from the 640 x 350 page stretched to 4:3 and letterboxed."""
    width, height = window_size
    if width * 480 > height * 640:
        ph, pw = height, height * 640 // 480
    else:
        pw, ph = width, width * 480 // 640
    px, py = (width - pw) // 2, (height - ph) // 2
    columns = [source_of(x, pw, 640) for x in range(pw)]
    wrong = 0
    for y in range(ph):
        sy = source_of(y, ph, 350)
        row = (py + y) * width
        for x in range(pw):
            s = (sy * 640 + columns[x]) * 3
            o = (row + px + x) * 3
            if window_pixels[o:o + 3] != page[s:s + 3]:
                wrong += 1
    return wrong


def shown_page(server, window, page, limit=0, timeout=10):
    """The window's pixels once at most `limit` of them differ from the page (a redraw after a pause or
    a resize comes in the program's own time), or the last ones when the timeout is reached:
    (width, height, pixels, how many differ)."""
    deadline = time.time() + timeout
    while True:
        width, height, pixels = window_rgb(server, window)
        wrong = differing_pixels((width, height), pixels, page)
        if wrong <= limit or time.time() > deadline:
            return width, height, pixels, wrong
        time.sleep(0.1)


def replay(replay_tool, args, work):
    result = subprocess.run([replay_tool] + args, capture_output=True, text=True, cwd=work, timeout=120)
    return result.returncode, result.stderr
