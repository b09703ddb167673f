#!/usr/bin/env python3
# terminal_pty.py -- the desktop program at the missing-file prompt on a real terminal (a pty).
#
#   terminal_pty.py AEROVANT
#
# The prompt reads its key with the terminal raw. For each of TERM, INT, HUP and QUIT sent while it
# waits, the program must end by that signal and leave the terminal as it found it (`stty -a` after
# equals before); an answer 'n' must leave it so too. The prompt must show the escape sequences of a
# hostile file name escaped, and a FIFO named as the airplane file must not block. Exit 77 (skipped) when no pty can be opened.
import fcntl
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

SKIP = 77
PROMPT = b"Use default airplane? (y/n): "
failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)


def stty(tty_path):
    return subprocess.run(["stty", "-a", "-F", tty_path], capture_output=True, text=True).stdout


def read_until(master, wanted, seconds=10):
    data = b""
    deadline = time.time() + seconds
    while wanted not in data and time.time() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
    return data


def at_prompt(program, name):
    """Starts the program on a new pty with a missing airplane file; returns it at the prompt."""
    master, slave = os.openpty()
    tty_path = os.ttyname(slave)
    before = stty(tty_path)

    def controlling_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env["SDL_VIDEODRIVER"] = "dummy"
    process = subprocess.Popen([program, name], stdin=slave, stdout=slave, stderr=slave, env=env,
                               preexec_fn=controlling_terminal, close_fds=True)
    os.close(slave)
    return process, master, tty_path, before


def main():
    if len(sys.argv) != 2:
        print("usage: terminal_pty.py AEROVANT")
        return 2
    program = sys.argv[1]
    try:
        probe_master, probe_slave = os.openpty()
        os.close(probe_master)
        os.close(probe_slave)
    except OSError:
        print("terminal_pty: no pty; skipped")
        return SKIP

    cases = [(signal.SIGTERM, "TERM"), (signal.SIGINT, "INT"), (signal.SIGHUP, "HUP"), (signal.SIGQUIT, "QUIT"),
             (None, "the answer n")]
    for sig, label in cases:
        process, master, tty_path, before = at_prompt(program, "/no/such/plane.txt")
        shown = read_until(master, PROMPT)
        check(PROMPT in shown, label + ": the prompt is shown")
        time.sleep(0.2)           # the read is waiting now
        during = stty(tty_path)
        check("-icanon" in during, label + ": the terminal is raw while the prompt waits")
        if sig is None:
            os.write(master, b"n")
        else:
            process.send_signal(sig)
        try:
            status = process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            status = process.wait()
        after = stty(tty_path)
        if sig is None:
            check(status == 0, label + ": ends with status 0 (got %d)" % status)
        else:
            check(status == -sig, label + ": ends by the signal (got %d)" % status)
        words = after.replace(";", " ").split()
        check("icanon" in words and "echo" in words and "isig" in words and "icrnl" in words,
              label + ": the terminal is cooked again")
        check(after == before, label + ": stty -a after equals before")
        os.close(master)

    # A name with escape sequences is shown escaped: no ESC byte from the name reaches the terminal.
    process, master, tty_path, _ = at_prompt(program, "evil\x1b]0;owned\x07\x1b[2J.txt")
    shown = read_until(master, PROMPT)
    os.write(master, b"n")
    process.wait(timeout=10)
    check(b"evil\\x1b]0;owned\\x07\\x1b[2J.txt" in shown, "the hostile name is shown escaped")
    check(b"\x1b" not in shown and b"\x07" not in shown, "no control byte of the name is written")
    os.close(master)

    # A FIFO as the airplane file is no airplane file: the prompt comes at once, with the reason,
    # instead of an open that waits for a writer for ever.
    work = tempfile.mkdtemp(prefix="aerovant-pty-")
    fifo = os.path.join(work, "plane.fifo")
    os.mkfifo(fifo)
    process, master, tty_path, _ = at_prompt(program, fifo)
    shown = read_until(master, PROMPT)
    check(PROMPT in shown and b"not a regular file" in shown, "a FIFO as the airplane file takes the prompt")
    os.write(master, b"n")
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    os.close(master)
    shutil.rmtree(work, ignore_errors=True)

    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
