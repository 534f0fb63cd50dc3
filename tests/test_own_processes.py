"""tests/own_processes where it can make no process namespace, as in a chroot
whose root is not a mount point: the command runs only while no other Orca
of the user runs, and is skipped otherwise.
Usage: python3 test_own_processes.py"""
import os
import shutil
import subprocess
import tempfile
import unittest

OWN_PROCESSES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "own_processes")
REFUSED = "unshare: cannot change root filesystem propagation: Invalid argument"


class WithoutNamespace(unittest.TestCase):
    def setUp(self):
        # An unshare that fails as it does in such a chroot.
        self.folder = tempfile.mkdtemp(prefix="tavrenel-own-processes-")
        self.addCleanup(shutil.rmtree, self.folder)
        with open(os.path.join(self.folder, "unshare"), "w") as unshare:
            unshare.write(f"#!/bin/sh\necho '{REFUSED}' >&2\nexit 1\n")
        os.chmod(os.path.join(self.folder, "unshare"), 0o755)
        self.env = dict(os.environ, PATH=self.folder + ":" + os.environ["PATH"])

    def run_command(self):
        """own_processes on a command that leaves a mark and exits with code 3."""
        mark = os.path.join(self.folder, "ran")
        result = subprocess.run([OWN_PROCESSES, "sh", "-c", f"touch {mark}; exit 3"],
                                env=self.env, capture_output=True, text=True, timeout=20)
        return result.returncode, os.path.exists(mark), result.stderr

    def test_the_command_runs_while_no_other_orca_runs(self):
        if any(self.orcas_of_this_user()):
            self.skipTest("an Orca of this user runs")
        code, ran, said = self.run_command()
        self.assertEqual((code, ran), (3, True))
        self.assertIn(REFUSED, said)

    def test_skipped_beside_another_orca(self):
        orca = os.path.join(self.folder, "orca")
        shutil.copy("/bin/sleep", orca)
        other = subprocess.Popen([orca, "30"])
        self.addCleanup(other.wait)
        self.addCleanup(other.kill)
        code, ran, said = self.run_command()
        self.assertEqual((code, ran), (77, False))
        self.assertIn(REFUSED, said)

    @staticmethod
    def orcas_of_this_user():
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/comm") as comm:
                    if comm.read().strip() == "orca" and os.stat(f"/proc/{pid}").st_uid == os.getuid():
                        yield pid
            except OSError:
                pass


if __name__ == "__main__":
    unittest.main(verbosity=2)
