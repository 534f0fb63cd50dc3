# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a process has done, as the kernel counts it, and the time allowed for
what the tests wait on: an allowance grows with the work it waits for, so that
a slow, busy or emulated processor is given longer for the same work."""
import contextlib
import os
import sys
import time


def _stat_fields(pid, thread=None):
    """The fields of a process's (or one thread's) stat after its command."""
    path = f"/proc/{pid}/task/{thread}/stat" if thread else f"/proc/{pid}/stat"
    with open(path) as stat:
        return stat.read().rsplit(")", 1)[1].split()


def cpu_seconds(pid):
    """The processor time process `pid` has taken so far."""
    fields = _stat_fields(pid)
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main_thread_seconds(pid):
    """The processor time the main thread of process `pid` has taken so far,
    to the nanosecond: a game's waits run there."""
    with open(f"/proc/{pid}/schedstat") as schedstat:
        return int(schedstat.read().split()[0]) / 1e9


def main_thread_kept_waiting(pid):
    """The time the main thread of process `pid` has spent so far ready to
    run while other work had the processors."""
    with open(f"/proc/{pid}/schedstat") as schedstat:
        return int(schedstat.read().split()[1]) / 1e9


def threads_kept_waiting(pid):
    """The time the threads of process `pid` have spent so far ready to run
    while other work had the processors: where one waits, those waiting for
    what it holds wait too."""
    total = 0
    for thread in os.listdir(f"/proc/{pid}/task"):
        with contextlib.suppress(FileNotFoundError, ProcessLookupError), \
                open(f"/proc/{pid}/task/{thread}/schedstat") as schedstat:
            total += int(schedstat.read().split()[1])
    return total / 1e9


def state(pid, thread=None):
    """The process's state letter: R running or ready to run, S asleep, Z a
    zombie..."""
    return _stat_fields(pid, thread)[0]


def keeps_a_processor_busy(pid, seconds=0.5, samples=25):
    """Whether process `pid` keeps a processor busy, as a game's pending wait
    does: it is running, or ready to run, whenever it is looked at, however
    loaded the machine; a program waiting for events sleeps."""
    running = 0
    for _ in range(samples):
        running += state(pid) == "R"
        time.sleep(seconds / samples)
    return running > samples / 2


def still_there(pid):
    """Whether process `pid` still runs. One that has ended is gone, or a
    zombie until its parent reaps it: a service the bus started is the child
    of the first process above it, which may reap it late, or never where that
    is the machine's."""
    try:
        return state(pid) not in "ZX"
    # Gone before the folder is opened, or between opening and reading it.
    except (FileNotFoundError, ProcessLookupError):
        return False


def process_state(pid):
    """What process `pid` is and does, for a message: its command, state and
    where in the kernel it waits."""
    def read(name):
        with contextlib.suppress(OSError), open(f"/proc/{pid}/{name}", "rb") as file:
            return file.read().replace(b"\0", b" ").decode(errors="replace").strip()
        return "?"
    status = dict(line.split(":\t", 1) for line in read("status").splitlines() if ":\t" in line)
    return (f"pid {pid}, {read('cmdline')}, {status.get('State', 'gone')}, parent "
            f"{status.get('PPid', '?')}, waiting in {read('wchan')}")


def descendants(pid):
    """Every process beneath process `pid`, the deepest last."""
    parents = {}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        with contextlib.suppress(FileNotFoundError, ProcessLookupError):
            parents.setdefault(int(_stat_fields(entry)[1]), []).append(int(entry))
    found, level = [], [pid]
    while level:
        level = [child for parent in level for child in parents.get(parent, ())]
        found += level
    return found


def runtime_dir_of(pid):
    """The runtime folder process `pid` was started with."""
    with open(f"/proc/{pid}/environ", "rb") as environ:
        variables = dict(entry.split(b"=", 1) for entry in environ.read().split(b"\0") if b"=" in entry)
    return os.fsdecode(variables[b"XDG_RUNTIME_DIR"])


def resident_mib(pid):
    """The memory process `pid` holds in RAM, in MiB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return None


def emulated(program):
    """Whether the program is another processor's, run here through qemu-user:
    its ELF header names another class or machine than this Python's. Gives
    the program's class, 1 for 32-bit, 2 for 64-bit, where it is emulated."""
    with open(program, "rb") as header, open(sys.executable, "rb") as own:
        theirs, ours = header.read(20), own.read(20)
    return theirs[4] if (theirs[4], theirs[18:]) != (ours[4], ours[18:]) else None


class Allowance:
    """A time allowance that grows by the processor time the processes
    `working` take meanwhile, and by the time their threads are kept waiting
    for a processor: work that lasts longer on a slower, busier or emulated
    processor is given that longer."""

    def __init__(self, timeout, *working):
        self.working = working
        self.deadline = time.monotonic() + timeout
        self.worked = self._busy_seconds()

    def _busy_seconds(self):
        total = 0
        for pid in self.working:
            # A process that has ended works no more.
            with contextlib.suppress(FileNotFoundError, ProcessLookupError):
                total += cpu_seconds(pid) + threads_kept_waiting(pid)
        return total

    def left(self):
        """The seconds left, the work since the last question added."""
        so_far = self._busy_seconds()
        # A thread that has ended takes its waiting out of the sum.
        self.deadline += max(0, so_far - self.worked)
        self.worked = so_far
        return self.deadline - time.monotonic()


def wait_for(condition, timeout=10.0, what="condition", working=(), every=0.02):
    """Waits until condition() is true, asking every `every` seconds, within
    an allowance that grows with the work of the process `working` (a pid,
    or several), if given; returns what condition() gave."""
    pids = (working,) if isinstance(working, int) else tuple(working or ())
    allowance = Allowance(timeout, *pids)
    while True:
        value = condition()
        if value:
            return value
        if allowance.left() < 0:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(every)
