#!/usr/bin/env python3
# terminal_pty.py -- the desktop program at the missing-file prompt on a real terminal (a pty).
#
#   terminal_pty.py AEROVANT
#
# The prompt reads its key with the terminal raw. For each signal whose default ends the program
# (TERM, INT, HUP, QUIT, USR1, USR2, ALRM, XCPU) sent while it waits, the program must end by that
# signal and leave the terminal as it found it (`stty -a` after equals before); an answer 'n' must
# leave it so too. SIGPIPE is ignored. Stopped (TSTP, STOP) the terminal is cooked, continued it is
# raw again. The prompt must show the escape sequences of a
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


def wait_for(read, ok, seconds=10):
    """Polls read() until ok(value) holds, for at most the seconds: (True, value), or (False, the last value)."""
    deadline = time.time() + seconds
    while True:
        value = read()
        if ok(value):
            return True, value
        if time.time() > deadline:
            return False, value
        time.sleep(0.05)


def raw(tty_path):
    """Whether the terminal is raw within 10 s (the program sets it when its read begins), and its stty -a."""
    return wait_for(lambda: stty(tty_path), lambda text: "-icanon" in text)


def cooked(tty_path):
    return wait_for(lambda: stty(tty_path), lambda text: "-icanon" not in text)


def late(ok, text):
    """What a check says when its wait reached its bound: how the terminal was left."""
    return "" if ok else " (after 10 s still %s)" % ("raw" if "-icanon" in text else "cooked")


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


# Starts the program as a shell with job control does: in a process group of its own, in the
# foreground, under a parent in the same session (so a stop signal really stops it). Waits for it
# and ends as it ended.
JOB = r"""
import os, signal, sys
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
while True:
    _, status = os.waitpid(pid, os.WUNTRACED | os.WCONTINUED)
    if os.WIFEXITED(status):
        sys.exit(os.WEXITSTATUS(status))
    if os.WIFSIGNALED(status):
        signal.signal(os.WTERMSIG(status), signal.SIG_DFL)
        os.kill(os.getpid(), os.WTERMSIG(status))
"""


def state_of(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return "?"


def child_of(pid):
    for _ in range(100):
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                children = f.read().split()
            if children:
                return int(children[0])
        except OSError:
            pass
        time.sleep(0.05)
    return None


def at_prompt(program, name, as_job=False):
    """Starts the program on a new pty with a missing airplane file; returns it at the prompt."""
    master, slave = os.openpty()
    tty_path = os.ttyname(slave)
    before = stty(tty_path)

    def controlling_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env["SDL_VIDEODRIVER"] = "dummy"
    command = [sys.executable, "-c", JOB, program, name] if as_job else [program, name]
    process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave, env=env,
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
             (signal.SIGUSR1, "USR1"), (signal.SIGUSR2, "USR2"), (signal.SIGALRM, "ALRM"), (signal.SIGXCPU, "XCPU"),
             (None, "the answer n")]
    for sig, label in cases:
        process, master, tty_path, before = at_prompt(program, "/no/such/plane.txt")
        shown = read_until(master, PROMPT)
        check(PROMPT in shown, label + ": the prompt is shown")
        ok, during = raw(tty_path)   # then the read is waiting
        check(ok, label + ": the terminal is raw while the prompt waits" + late(ok, during))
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

    # SIGPIPE is ignored (a write to a closed pipe is an error the program reports): the prompt waits on
    # in raw mode and the answer still ends it, the terminal cooked again.
    process, master, tty_path, before = at_prompt(program, "/no/such/plane.txt")
    read_until(master, PROMPT)
    raw(tty_path)
    process.send_signal(signal.SIGPIPE)
    time.sleep(0.3)   # time to end, were it not ignored (the answer below would not end it with 0 either)
    check(process.poll() is None and "-icanon" in stty(tty_path), "PIPE: ignored, the prompt waits on, raw")
    os.write(master, b"n")
    status = process.wait(timeout=10)
    check(status == 0 and stty(tty_path) == before, "PIPE: the answer n ends it, stty -a as before (status %d)" % status)
    os.close(master)

    # Stopped at the prompt (SIGTSTP, as from a job control tool), the terminal is cooked while it is
    # stopped; continued, the prompt is raw again and still takes its answer. After a SIGSTOP, which
    # cannot be caught, the shell puts the terminal back itself; SIGCONT makes it raw again.
    for stop, label in ((signal.SIGTSTP, "TSTP"), (signal.SIGSTOP, "STOP")):
        process, master, tty_path, before = at_prompt(program, "/no/such/plane.txt", as_job=True)
        read_until(master, PROMPT)
        raw(tty_path)
        job = child_of(process.pid)
        check(job is not None, label + ": the program runs as a job")
        if job is None:
            process.kill()
            process.wait()
            continue
        os.kill(job, stop)
        ok, stopped = wait_for(lambda: state_of(job), lambda state: state == "T")
        check(ok, label + ": the program is stopped" + ("" if ok else " (after 10 s state %s)" % stopped))
        if stop == signal.SIGSTOP:
            subprocess.run(["stty", "sane", "-F", tty_path])
        ok, text = cooked(tty_path)
        check(ok, label + ": the terminal is cooked while it is stopped" + late(ok, text))
        os.kill(job, signal.SIGCONT)
        ok, text = raw(tty_path)
        check(ok, label + ": continued, the terminal is raw again" + late(ok, text))
        os.write(master, b"n")
        try:
            status = process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            status = process.wait()
        check(status == 0 and "icanon" in stty(tty_path).replace(";", " ").split(),
              label + ": the answer n ends it, the terminal cooked (status %d)" % status)
        os.close(master)

    # A name with escape sequences is shown escaped: no ESC byte from the name reaches the terminal.
    process, master, tty_path, _ = at_prompt(program, b"evil\x1b]0;owned\x07\x1b[2J\x9b1m\xc2\x9b2m.txt")
    shown = read_until(master, PROMPT)
    os.write(master, b"n")
    process.wait(timeout=10)
    check(b"evil\\x1b]0;owned\\x07\\x1b[2J\\x9b1m\\xc2\\x9b2m.txt" in shown, "the hostile name is shown escaped")
    check(b"\x1b" not in shown and b"\x07" not in shown and b"\x9b" not in shown,
          "no control byte of the name is written (C1 ones included)")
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
