# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""tests/own_processes where it can make no process namespace, as in a chroot
whose root is not a mount point: the command runs only while no other Orca
of the user runs, and is skipped otherwise."""
import os
import shutil
import subprocess
import tempfile

import pytest

OWN_PROCESSES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "own_processes")
REFUSED = "unshare: cannot change root filesystem propagation: Invalid argument"


@pytest.fixture
def folder():
    with tempfile.TemporaryDirectory(prefix="tavrenel-own-processes-") as made:
        yield made


@pytest.fixture
def run_command(folder):
    """own_processes, with an unshare that fails as it does in such a chroot,
    on a command that leaves a mark and exits with code 3; gives its code,
    whether the command ran, and what it said."""
    unshare = os.path.join(folder, "unshare")
    with open(unshare, "w") as script:
        script.write(f"#!/bin/sh\necho '{REFUSED}' >&2\nexit 1\n")
    os.chmod(unshare, 0o755)
    env = dict(os.environ, PATH=f"{folder}:{os.environ['PATH']}")
    mark = os.path.join(folder, "ran")

    def run():
        result = subprocess.run([OWN_PROCESSES, "sh", "-c", f"touch {mark}; exit 3"], env=env,
                                capture_output=True, text=True, timeout=20)
        return result.returncode, os.path.exists(mark), result.stderr
    return run


def orcas_of_this_user():
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/comm") as comm:
                if comm.read().strip() == "orca" and os.stat(f"/proc/{pid}").st_uid == os.getuid():
                    yield pid
        except OSError:
            pass


def test_the_command_runs_while_no_other_orca_runs(run_command):
    if any(orcas_of_this_user()):
        pytest.skip("an Orca of this user runs")
    code, ran, said = run_command()
    assert (code, ran) == (3, True)
    assert REFUSED in said


def test_skipped_beside_another_orca(run_command, folder):
    orca = os.path.join(folder, "orca")
    shutil.copy("/bin/sleep", orca)
    other = subprocess.Popen([orca, "30"])
    try:
        code, ran, said = run_command()
    finally:
        other.kill()
        other.wait()
    assert (code, ran) == (77, False)
    assert REFUSED in said
