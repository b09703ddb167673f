#!/usr/bin/env python3
# window_fullscreen.py -- the crash told in full screen: a recorded flight that ends on the ice, watched
# with --play on a 1920 x 1080 screen (Xvfb with openbox), switched to full screen with F11.
#
#   window_fullscreen.py AEROVANT AEROVANT-REPLAY
#
# Checks, on the software and the accelerated present path (where GL is only software, as under Xvfb,
# the accelerated one still runs on it when asked for), at two passes where the play pauses (in the
# air, and after the crash):
#   - the window fills the screen, and every pixel of its 4:3 picture is the page the headless replay
#     wrote for that pass (the picture is never drawn over);
#   - the bar beside the picture is black in the air, and after the crash carries the status line in
#     white (the bar on the other side stays black).
# Exit 77 (skipped) when Xvfb, openbox, xdotool, ImageMagick's convert or python3-xlib is missing.
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import xwindow as w  # noqa: E402  (re-executes under the system python when Xlib is elsewhere)

KEYS = "@0 s @100 2222222 @118 88 @150 + @170 - @200 8 @250 44 @256 5 @330 66 @336 5 @380 x888"
AIR, CRASHED = 300, 480   # the flight crashes at pass 448
WIDTH, HEIGHT = 1920, 1080
PICTURE_X, PICTURE_W = 240, 1440


def bar_colours(pixels, x0, x1):
    """The set of colours in the columns x0 .. x1 - 1 of the screen, and how many pixels are white."""
    seen, white = set(), 0
    for y in range(HEIGHT):
        row = pixels[(y * WIDTH + x0) * 3:(y * WIDTH + x1) * 3]
        for i in range(0, len(row), 3):
            c = row[i:i + 3]
            seen.add(c)
            white += c == b"\xff\xff\xff"
    return seen, white


def find_managed_window(x, title, timeout):
    """The window with this title, under the window manager's frame, or None."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            todo = list(x.screen().root.query_tree().children)
            while todo:
                window = todo.pop()
                if w.window_title(x, window) == title and window.get_attributes().map_state == w.X.IsViewable:
                    return window
                todo.extend(window.query_tree().children)
        except w.xerror.XError:
            pass
        time.sleep(0.1)
    return None


def look(server, window, pictures, p, what):
    """Checks the picture against the replay's pass p; returns the white pixels of the left bar."""
    deadline = time.time() + 10   # F11 and the redraw at the size of the screen come in the program's time
    while True:
        geometry = window.get_geometry()
        if (geometry.width, geometry.height) == (WIDTH, HEIGHT) or time.time() > deadline:
            break
        time.sleep(0.1)
    if not w.check((geometry.width, geometry.height) == (WIDTH, HEIGHT),
                   "%s: the window fills the screen (%d x %d)" % (what, geometry.width, geometry.height)):
        return -1
    page = w.png_rgb(os.path.join(pictures, "frame-%06d.png" % p))
    # The accelerated path leaves the scaling to GL, whose nearest texel at 2.25 x 3.09 differs from
    # the nearest-pixel rule at a few pixel edges (as it always has); the software path is exact.
    limit = 0 if what.startswith("software") else PICTURE_W * HEIGHT // 1000
    width, height, pixels, wrong = w.shown_page(server, window, page, limit)
    w.check(wrong <= limit, "%s: the picture is the replay's pass %d (%d pixels differ, at most %d)"
            % (what, p, wrong, limit))
    left, white = bar_colours(pixels, 0, PICTURE_X)
    right, _ = bar_colours(pixels, PICTURE_X + PICTURE_W, WIDTH)
    w.check(left <= {b"\x00\x00\x00", b"\xff\xff\xff"}, "%s: the left bar holds only black and white" % what)
    w.check(right == {b"\x00\x00\x00"}, "%s: the right bar is black" % what)
    return white


def watch(server, env, aerovant, flight, pictures, work, present):
    """The crash flight played in full screen on one present path; the checks say which."""
    process, log = None, None
    try:
        process, log = w.start([aerovant, "--play", flight, "--pause-at", str(AIR), "--pause-at", str(CRASHED)],
                               work, env, "play-" + present)
        window = find_managed_window(server.x, "Aerovant", 20)
        if not w.check(window is not None, present + ": the window appears"):
            return
        w.focus(server, window)
        w.send_keys(server, "F11")
        if not w.check(w.wait_for_title(server, window, "Aerovant (paused at pass %d)" % AIR, 30),
                       present + ": pauses in the air at pass %d" % AIR):
            return
        w.check(look(server, window, pictures, AIR, present + ", in the air") == 0, present + ", in the air: no status beside the picture")
        w.send_keys(server, "space")
        if not w.check(w.wait_for_title(server, window, "Aerovant (paused at pass %d)" % CRASHED, 30),
                       present + ": pauses after the crash at pass %d" % CRASHED):
            return
        lit = look(server, window, pictures, CRASHED, present + ", crashed")
        w.check(lit > 100, present + ", crashed: the status stands beside the picture (%d white pixels)" % lit)
        w.send_keys(server, "space")
        status, out = w.finish(process, log, 60)
        process = None
        w.check(status == 0 and "replays exactly" in out, present + ": the play runs to its end and agrees (%r) %s"
                % (status, out.strip()[-200:]))
    finally:
        if process is not None:
            process.kill()
            process.wait()


def main():
    w.need_xlib("window_fullscreen")
    if len(sys.argv) != 3:
        print("usage: window_fullscreen.py AEROVANT AEROVANT-REPLAY")
        return 2
    aerovant, replay_tool = sys.argv[1:]
    if w.tools_missing("window_fullscreen", ("Xvfb", "openbox", "xdotool", "convert")):
        return w.SKIP
    with tempfile.TemporaryDirectory(prefix="aerovant-fullscreen-") as work:
        airplane = w.default_airplane(work)
        flight = os.path.join(work, "crash.flight")
        pictures = os.path.join(work, "pictures")
        status, err = w.replay(replay_tool, [airplane, "--frames", "500", "--keys", KEYS, "--record", flight,
                                             "--png", pictures, "--every", "60"], work)
        if not w.check(status == 0, "the crash flight is recorded headless: %s" % err.strip()):
            return 1
        server = w.XServer(work, "%dx%dx24" % (WIDTH, HEIGHT))
        env = dict(w.base_environment(work), DISPLAY=server.name)
        try:
            server.start_manager()
            for present in ("software", "accelerated"):
                watch(server, dict(env, AEROVANT_PRESENT=present), aerovant, flight, pictures, work, present)
        finally:
            server.stop()
    return w.exit_status("full-screen")


if __name__ == "__main__":
    sys.exit(main())
