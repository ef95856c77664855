#!/usr/bin/env python3
"""qaxprint on an IPP printer that takes the connection and never answers (not even "100
Continue"), a benchmark, not a test: the seconds from the start until the main screen and until the
operator prompt, for a few values of QAXPRINT_TIMEOUT_MS. The program runs in a pseudo-terminal of
its own that answers no query, so both figures include its wait for the terminal's answer.
Usage: listing-printer/bench/silent_printer.py BUILD_DIR; run through scripts/bench.sh BUILD_DIR
silent-printer, which builds qaxprint there first."""
import os
import pty
import select
import shutil
import socket
import sys
import tempfile
import threading
import time

if len(sys.argv) != 2:
    sys.exit(f"usage: {sys.argv[0]} BUILD_DIR")
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROGRAM = os.path.abspath(os.path.join(sys.argv[1], "bin", "qaxprint"))
TIMEOUTS_MS = [6000, 20000, 60000]


def silent_printer():
    """A listening socket on 127.0.0.1 whose connections are kept open and never answered."""
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    held = []

    def accept():
        while True:
            try:
                held.append(server.accept()[0])
            except OSError:
                return

    threading.Thread(target=accept, daemon=True).start()
    return server


def seconds_to_prompt(folder, port, timeout_ms):
    env = dict(os.environ, TERM="xterm", QAXPRINT_TIMEOUT_MS=str(timeout_ms),
               LPT1=f"ipp://127.0.0.1:{port}/ipp/print")
    start = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.chdir(folder)
            os.execve(PROGRAM, [PROGRAM, "DEMO"], env)
        finally:
            os._exit(127)
    shown, screen, prompt = b"", None, None
    while prompt is None and time.monotonic() - start < 120:
        if select.select([fd], [], [], 0.005)[0]:
            try:
                shown += os.read(fd, 65536)
            except OSError:
                break
        now = time.monotonic() - start
        if screen is None and b"QAX-Print" in shown:
            screen = now
        if b"Attention" in shown:
            prompt = now
    os.write(fd, b"\x1b")  # Escape at the prompt ends the program
    os.waitpid(pid, 0)
    os.close(fd)
    return screen, prompt


def main():
    if not os.access(PROGRAM, os.X_OK):
        sys.exit(f"no {PROGRAM}: scripts/bench.sh BUILD_DIR silent-printer builds it")
    folder = tempfile.mkdtemp()
    try:
        shutil.copy(os.path.join(ROOT, "examples", "DEMO.APP"), folder)
        server = silent_printer()
        for timeout_ms in TIMEOUTS_MS:
            screen, prompt = seconds_to_prompt(folder, server.getsockname()[1], timeout_ms)
            print(f"QAXPRINT_TIMEOUT_MS={timeout_ms:>6}: main screen {screen:5.2f} s, "
                  f"operator prompt {prompt:5.2f} s")
        server.close()
    finally:
        shutil.rmtree(folder)


main()
