#!/usr/bin/python3
"""kwz-client --run-report stopped by SIGINT or SIGTERM while it writes its CSV file: the export
is cancelled at its next rows, the temporary file beside the target goes, an older file under
the target's name stays as it was, standard error says the cancel's own message, and the run
ends with 128 + the signal's number, within the bound of a cancel (200 ms, times
KWZ_TEST_TIME_SCALE). A SIGINT that the caller ignores (a job started in the background) stays
ignored: the file is written.

The database is the demo's with 500 000 more documents (bench/make-large-ctes.sh), so that the
export lasts long enough to be stopped in the middle.

    stop_signal_test.py CLIENT SOURCE_DIR WORK_DIR
"""
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

from client_environment import client_environment

CLIENT, SOURCE_DIR, WORK_DIR = sys.argv[1:4]
DOCUMENTS = 500000
OLD = b"an older report, which a stopped run must leave as it was\n"


def bound_seconds():
    try:
        scale = float(os.environ.get("KWZ_TEST_TIME_SCALE", "1"))
    except ValueError:
        scale = 1.0
    return 0.2 * max(1.0, scale)


class StopSignal(unittest.TestCase):
    database = None

    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK_DIR, ignore_errors=True)
        os.makedirs(WORK_DIR)
        cls.database = os.path.join(WORK_DIR, "ctes.sqlite")
        subprocess.run([os.path.join(SOURCE_DIR, "bench", "make-large-ctes.sh"), str(DOCUMENTS), cls.database],
                       check=True, capture_output=True)
        # One establishment's documents of every date: some 63 000 rows.
        cls.filters = os.path.join(WORK_DIR, "estabelecimento.ini")
        with open(cls.filters, "w", encoding="utf-8") as f:
            f.write("[filtros]\nmedCdEmpresa=01\nmedInscrEstad=110042490011\ndepEmissaoIni=01/01/2000\n"
                    "depEmissaoFim=31/12/2030\n")

    @classmethod
    def tearDownClass(cls):
        # Some 200 MB: gone with the test.
        shutil.rmtree(WORK_DIR, ignore_errors=True)

    def setUp(self):
        self.folder = os.path.join(WORK_DIR, self.id().split(".")[-1])
        shutil.rmtree(self.folder, ignore_errors=True)
        self.out = os.path.join(self.folder, "out")
        os.makedirs(self.out)
        self.output = os.path.join(self.out, "relatorio.csv")
        with open(self.output, "wb") as f:
            f.write(OLD)

    def start(self, sigint_ignored=False):
        env = client_environment(self.folder)
        disposition = signal.SIG_IGN if sigint_ignored else signal.SIG_DFL
        return subprocess.Popen(
            [CLIENT, "--database", self.database, "--reports", os.path.join(SOURCE_DIR, "reports"),
             "--processing-date", "2026-11-30", "--run-report", "KWZ360", "--filters", self.filters,
             "--csv", self.output],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            preexec_fn=lambda: signal.signal(signal.SIGINT, disposition))

    def temporary_files(self):
        return [n for n in os.listdir(self.out) if n != "relatorio.csv"]

    def wait_for_rows(self, process):
        """Until the temporary file holds some rows; False if the run ended first."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and process.poll() is None:
            for name in self.temporary_files():
                try:
                    if os.path.getsize(os.path.join(self.out, name)) > 256 * 1024:
                        return True
                except FileNotFoundError:
                    pass
            time.sleep(0.002)
        return False

    def check_stopped(self, signo):
        process = self.start()
        self.assertTrue(self.wait_for_rows(process), "the export ended before it could be stopped")
        sent = time.monotonic()
        process.send_signal(signo)
        stdout, stderr = process.communicate(timeout=60)
        stopped = time.monotonic() - sent
        self.assertEqual(process.returncode, 128 + signo, stderr)
        self.assertEqual(stderr.strip(), "kwz-client: Operação cancelada pelo usuário.")
        self.assertEqual(stdout, "")
        self.assertLessEqual(stopped, bound_seconds(), f"{stopped * 1000:.0f} ms from the signal to the end")
        self.assertEqual(self.temporary_files(), [], "the temporary file was left behind")
        with open(self.output, "rb") as f:
            self.assertEqual(f.read(), OLD)

    def test_sigterm_cancels_the_export(self):
        self.check_stopped(signal.SIGTERM)

    def test_sigint_cancels_the_export(self):
        self.check_stopped(signal.SIGINT)

    def test_an_ignored_sigint_stays_ignored(self):
        process = self.start(sigint_ignored=True)
        self.assertTrue(self.wait_for_rows(process), "the export ended before the signal could be sent")
        process.send_signal(signal.SIGINT)
        stdout, stderr = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 0, stderr)
        self.assertIn("relatorio.csv", stdout)
        self.assertEqual(self.temporary_files(), [])
        with open(self.output, "rb") as f:
            self.assertTrue(f.read(3) == b"\xef\xbb\xbf")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
