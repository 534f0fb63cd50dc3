# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""A command under a first process of its own, as a machine's programs are
under its PID 1: whatever the command starts and leaves behind comes to that
process, which reaps it at once, and ends with the command. A session bus
starts its services as orphans: under the machine's own first process they
may wait as zombies for ever, and outlive the bus, holding the test's output
open. The first process also ends, and ends everything beneath it, when the
process that started it ends, however that ends.

Run by start() as `python3 first_process.py PARENT-PID command [argument...]`;
it needs nothing but Python's own library."""
import contextlib
import ctypes
import os
import signal
import subprocess
import sys

PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36


def prctl(option, value):
    if ctypes.CDLL(None, use_errno=True).prctl(option, value, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), f"prctl({option}, {value})")


def start(command, **options):
    """Starts `command` under a first process of its own; returns that
    process, which forwards SIGTERM to the command and exits with its code."""
    # Isolated: Python takes nothing from the environment, nor this folder.
    return subprocess.Popen(
        [sys.executable, "-I", os.path.abspath(__file__), str(os.getpid()), *command], **options)


def children():
    mine = os.getpid()
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        with contextlib.suppress(OSError), open(f"/proc/{entry}/stat") as stat:
            if int(stat.read().rsplit(")", 1)[1].split()[1]) == mine:
                found.append(int(entry))
    return found


def main(parent, command):
    prctl(PR_SET_CHILD_SUBREAPER, 1)
    prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    if os.getppid() != parent:
        return 1
    # A SIGTERM that comes before the command runs ends it as it starts.
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
    pid = os.posix_spawnp(command[0], command, os.environ, setsigmask=())
    ended = False

    def forward(*_):
        if not ended:
            os.kill(pid, signal.SIGTERM)
    signal.signal(signal.SIGTERM, forward)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGTERM})
    while not ended:
        reaped, status = os.wait()
        ended = reaped == pid
    # What it leaves has nothing to keep: services of a session that is over.
    while left := children():
        for child in left:
            with contextlib.suppress(ProcessLookupError):
                os.kill(child, signal.SIGKILL)
        for child in left:
            with contextlib.suppress(ChildProcessError):
                os.waitpid(child, 0)
    code = os.waitstatus_to_exitcode(status)
    return code if code >= 0 else 128 - code


if __name__ == "__main__":
    sys.exit(main(int(sys.argv[1]), sys.argv[2:]))
