#!/usr/bin/env python3
# installed_window.py -- the installed package started as a person starts it: the command of the
# installed desktop entry's Exec line (the main entry, field codes dropped), looked up on a user's
# PATH (Debian's /etc/profile gives users /usr/games), in a real window on an X server of its own
# (Xvfb) with a window manager (openbox). The menu's window appears with the menu's picture, Esc at a
# person's pace quits it with status 0. A screenshot is left in DIR when --keep DIR is given.
#
#   tests/installed_window.py DESKTOP-FILE PROGRAM [--keep DIR]
# PROGRAM: the path the entry's command must resolve to (/usr/games/aerovant).
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import xwindow as w  # noqa: E402  (re-executes under the system python when Xlib is elsewhere)

USER_PATH = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"   # /etc/profile, not root
REACTION = 0.25
BLUE = (0, 0, 170)


def entry_command(desktop):
    """The [Desktop Entry] group's Exec words, without field codes (%f, %u, ...)."""
    group = None
    with open(desktop) as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and line.startswith("Exec="):
                return [word for word in line[5:].split() if not (word.startswith("%") and len(word) == 2)]
    raise RuntimeError("no Exec line in the [Desktop Entry] group of " + desktop)


def looks_like_menu(counts, total):
    # Black page, the chosen item's blue bar, light grey and white text.
    return (w.share(counts, total, w.BLACK) > 0.5 and counts[BLUE] > 500 and counts[w.LIGHT_GREY] > 100
            and counts[w.WHITE] > 100)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("desktop")
    parser.add_argument("program")
    parser.add_argument("--keep")
    options = parser.parse_args()
    w.need_xlib("installed_window", 1)
    if w.tools_missing("installed_window", ["Xvfb", "xdotool", "openbox"]):
        return 1
    command = entry_command(options.desktop)
    found = shutil.which(command[0], path=USER_PATH)
    w.check(found == options.program, "the entry's command %r is %s on a user's PATH (found %s)"
            % (command, options.program, found))
    if found is None:
        return w.exit_status("installed window")
    with tempfile.TemporaryDirectory(prefix="aerovant-installed-") as work:
        server = w.XServer(work)
        program = None
        try:
            server.start_manager()
            env = dict(w.base_environment(work), DISPLAY=server.name, PATH=USER_PATH, HOME=work)
            for name in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"):
                env.pop(name, None)
            program, log = w.start([found] + command[1:], work, env, "installed")
            window = w.find_titled(server, env, "^Aerovant - menu$", 30)
            if w.check(window is not None, "a window titled 'Aerovant - menu' appears"):
                ok, counts, total = w.wait_for_picture(server.x, window, looks_like_menu, 30)
                w.check(ok, "it shows the menu %s" % w.describe(counts, total))
                if options.keep:
                    subprocess.run(["import", "-window", str(window.id), os.path.join(options.keep, "installed-menu.png")],
                                   env=env, timeout=30, check=False)
                w.focus(server, window)
                time.sleep(REACTION)
                w.send_keys(server, "Escape")
            status, output = w.finish(program, log, 30)
            program = None
            w.check(status == 0, "Esc quits it with status 0 (got %r) %s" % (status, output[-300:]))
        finally:
            if program is not None:
                program.kill()
                program.wait()
            server.stop()
    return w.exit_status("installed window")


if __name__ == "__main__":
    sys.exit(main())
