#!/usr/bin/env python3
# window_e2e.py -- the desktop program in a real window, on an X server of its own (Xvfb).
#
#   window_e2e.py AEROVANT PLANES_DIR
#
# Checks, each with its own run of AEROVANT and a bounded wait:
#   - without any display the program prints "Could not initialize graphics!" and exits with 1;
#   - the window titled "Aerovant" appears and shows the title screen (mostly black, dark and light
#     grey panels, a red ellipse), then after a key the flight (light grey background, red panel);
#   - it quits with status 0 on 'q', on Esc, and on the window's close button (a WM_DELETE_WINDOW
#     message, as a window manager sends it), on the title screen as well as in flight.
# Keys go through the X server's test extension (xdotool key, to the focused window). The airplane is
# the shipped default one, copied to a temporary directory (PLANES_DIR is not needed). Exit 77
# (skipped) when Xvfb, xdotool or python3-xlib is missing. The window helpers are tests/support/xwindow.py.
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import xwindow as w  # noqa: E402  (re-executes under the system python when Xlib is elsewhere)


def without_display(aerovant, airplane, work):
    env = w.base_environment(work)
    env.pop("XDG_RUNTIME_DIR", None)   # no Wayland compositor to reach either
    program = w.Program(aerovant, airplane, work, env, "nodisplay")
    status = program.wait(30)
    program.stop()
    out = program.output()
    w.check(w.FAILURE_MESSAGE in out, "without a display: prints \"%s\" %r" % (w.FAILURE_MESSAGE, out[-200:]))
    w.check(status == 1, "without a display: exit status 1 (got %r)" % status)


def flight_run(server, aerovant, airplane, work, name, ending):
    """One run: the window and its title screen, then (unless ending on the title) the flight, then
    the ending: 'q', 'Escape', 'close-title' or 'close-flight'."""
    env = dict(w.base_environment(work), DISPLAY=server.name)
    program = w.Program(aerovant, airplane, work, env, name)
    try:
        window = w.find_window(server.x, "Aerovant", 20)
        if not w.check(window is not None, "%s: a window titled \"Aerovant\" appears" % name):
            return
        ok, counts, total = w.wait_for_picture(server.x, window, w.looks_like_title, 20)
        w.check(ok, "%s: the title screen is shown %s" % (name, w.describe(counts, total)))
        if ending == "q":
            # The window's own icon: _NET_WM_ICON holds width, height, then ARGB pixels, some opaque.
            icon = w.window_icon(server.x, window)
            w.check(icon is not None and icon[:2] == [64, 64] and len(icon) == 2 + 64 * 64 and
                    any(p >> 24 == 0xFF for p in icon[2:]), "%s: the window has its 64 x 64 icon" % name)
        if ending == "close-title":
            w.close_window(server, window)
        else:
            w.focus(server, window)
            w.send_keys(server, "space")
            ok, counts, total = w.wait_for_picture(server.x, window, w.looks_like_flight, 20)
            w.check(ok, "%s: after a key the flight is shown %s" % (name, w.describe(counts, total)))
            if ending == "close-flight":
                w.close_window(server, window)
            else:
                w.send_keys(server, ending)
        status = program.wait(30)
        w.check(status == 0, "%s: quits with status 0 (got %r)" % (name, status))
        if status is not None and status != 0:
            print(program.output()[-2000:])
    finally:
        program.stop()


def main():
    w.need_xlib("window_e2e")
    if len(sys.argv) < 2:
        print("usage: window_e2e.py AEROVANT [PLANES_DIR]", file=sys.stderr)
        return 2
    aerovant = os.path.abspath(sys.argv[1])
    if w.tools_missing("window_e2e", ("Xvfb", "xdotool")):
        return w.SKIP
    with tempfile.TemporaryDirectory(prefix="aerovant-window-") as work:
        airplane = w.default_airplane(work)
        without_display(aerovant, airplane, work)
        server = w.XServer(work)
        try:
            flight_run(server, aerovant, airplane, work, "quit with q", "q")
            flight_run(server, aerovant, airplane, work, "quit with Esc", "Escape")
            flight_run(server, aerovant, airplane, work, "close in flight", "close-flight")
            flight_run(server, aerovant, airplane, work, "close on the title", "close-title")
        finally:
            server.stop()
    return w.exit_status("window")


if __name__ == "__main__":
    sys.exit(main())
