"""The Python module against the runner: the same responses, states, sweeps and grids, and the
runner's failures as exceptions.  The runner's path comes in MOTORLAB_RUNNER."""

import csv
import io
import math
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import numpy as np

import motorlab

RUNNER = os.environ["MOTORLAB_RUNNER"]
STALL = "Двигатель остановился: коленчатый вал не вращается, расчёт прерван"


def runner(*args):
    done = subprocess.run([RUNNER, *args], capture_output=True, text=True, check=False)
    return done.returncode, done.stdout, done.stderr


def runner_number(text):
    """A response the runner wrote with 21 digits (every 80-bit value apart), as a float: the
    float nearest to the 80-bit value, as the module gives it."""
    return float(text) if text else math.nan


def same_bits(a, b):
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and a.tobytes() == b.tobytes()


class Runs(unittest.TestCase):
    def test_a_run_gives_the_runners_response(self):
        # (station, the factor as Python gives it, as the runner is given it)
        cases = [("motorlab-8", 0.03, "0.03"), ("motorlab-8", "0.03", "0.03"),
                 ("motorlab-1", None, None), ("motorlab-5", 0.12, "0.12"),
                 ("motorlab-9", 2.8e-2, "0.028"), ("motorlab-3", 1e-1, "0.1"),
                 ("motorlab-6", np.float64(0.11), "0.11")]
        for station, factor, text in cases:
            with self.subTest(station=station, factor=factor):
                rc, out, err = runner("run", station, *([text] if text else []), "--digits", "21")
                self.assertEqual(rc, 0, err)
                ours = motorlab.run(station, factor)
                self.assertIsInstance(ours, float)
                self.assertEqual(ours, runner_number(out.strip()))
        # The runner at its default 17 digits for the one everybody types first.
        self.assertEqual(motorlab.run("motorlab-8", 0.03),
                         float(runner("run", "motorlab-8", "0.03", "--digits", "17")[1]))

    def test_a_stations_file_runs_as_the_station_here_and_on_a_cluster(self):
        rc, text, err = runner("experiment", "motorlab-8")
        if rc != 0:
            self.skipTest("this runner writes no experiment files: " + err.splitlines()[0])
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "valve.toml")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            self.assertEqual(motorlab.run(path, 0.03), motorlab.run("motorlab-8", 0.03))
            x, y = ("p_amb", 0.09, 0.12, 3), ("load_torque", 0, 20, 2)
            z = motorlab.grid("motorlab-8", x, y)
            self.assertTrue(same_bits(motorlab.grid(path, x, y), z))
            # A cluster's task gets the file's bytes, not its path.
            name, shipped = motorlab._shipped(path)
            self.assertEqual(shipped, text.encode("utf-8"))
        rows = motorlab._grid_rows(name, shipped, motorlab._axis("x", x), motorlab._axis("y", y),
                                   0, 3, 1)
        self.assertTrue(same_bits(rows, z))

    def test_the_states_are_the_runners_columns_step_by_step(self):
        response, states = motorlab.run("motorlab-8", 0.03, states=True)
        self.assertEqual(response, motorlab.run("motorlab-8", 0.03))
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "states.csv")
            rc, _, err = runner("run", "motorlab-8", "0.03", "--states", path, "--digits", "21")
            self.assertEqual(rc, 0, err)
            with open(path, encoding="utf-8") as f:
                rows = [row for row in csv.reader(f) if row and not row[0].startswith("#")]
        header, values = rows[0], rows[1:]
        self.assertEqual(list(states.dtype.names), header)
        self.assertEqual([name for name, _ in motorlab.state_columns()], header)
        self.assertTrue(all(states.dtype[name] == np.float64 for name in header))
        self.assertEqual(len(states), len(values))
        for i in (0, 1, len(values) // 2, len(values) - 1):
            self.assertEqual(list(states[i].tolist()), [float(v) for v in values[i]])

    def test_failures_are_exceptions_with_the_stations_message(self):
        rc, _, err = runner("run", "motorlab-8", "0.0001")
        self.assertNotEqual(rc, 0)
        with self.assertRaises(motorlab.RunFailed) as failed:
            motorlab.run("motorlab-8", 0.0001)
        self.assertIsInstance(failed.exception, RuntimeError)
        self.assertEqual(str(failed.exception), err.strip())
        self.assertEqual(str(failed.exception), STALL)
        with tempfile.TemporaryDirectory() as d:
            not_toml = os.path.join(d, "broken.toml")
            with open(not_toml, "w", encoding="utf-8") as f:
                f.write("[[[ this is no experiment\n")
            cases = [
                (lambda: motorlab.run("motorlab-8", "0,03"), ValueError, "'0,03'"),
                (lambda: motorlab.run("motorlab-8", "nan"), ValueError, "'nan'"),
                (lambda: motorlab.run("motorlab-8", math.inf), ValueError, "'inf'"),
                (lambda: motorlab.run("motorlab-8", [0.03]), TypeError, "factor"),
                (lambda: motorlab.run("motorlab-7"), ValueError, "'motorlab-7'"),
                (lambda: motorlab.run(not_toml), ValueError, "broken.toml"),
                (lambda: motorlab.sweep("motorlab-8", "x", 0.04, 3), ValueError, "lo: 'x'"),
                (lambda: motorlab.sweep("motorlab-8", 0.03, 0.04, 0), ValueError, "n must"),
                (lambda: motorlab.sweep("motorlab-8", 0.03, 0.04, 3, jobs=0), ValueError,
                 "jobs"),
                (lambda: motorlab.grid("motorlab-8", ("torque", 0, 1, 2), ("p_amb", 0.1, 0.2, 2)),
                 ValueError, "'torque' is not an input (omega, load_torque"),
                (lambda: motorlab.grid("motorlab-8", ("p_amb", 0.1, 0.2, 2), ("p_amb", 0.1, 0.2, 2)),
                 ValueError, "two different inputs"),
                (lambda: motorlab.grid("motorlab-8", ("p_amb", 0.1, 0.2), ("omega", 1, 2, 2)),
                 TypeError, "(input, lo, hi, count)"),
            ]
            for call, kind, words in cases:
                with self.subTest(words=words):
                    with self.assertRaises(kind) as raised:
                        call()
                    self.assertIn(words, str(raised.exception))


class Sweeps(unittest.TestCase):
    def test_a_sweep_gives_the_runners_rows(self):
        # The first factor stalls the engine: its response is NaN, as its row has an error.
        rc, out, _ = runner("sweep", "motorlab-8", "0.0001", "0.04", "9", "--digits", "21")
        self.assertEqual(rc, 1)
        rows = [r for r in csv.reader(io.StringIO(out)) if r and not r[0].startswith("#")][1:]
        for jobs in (1, 3):
            factors, responses = motorlab.sweep("motorlab-8", 0.0001, 0.04, 9, jobs=jobs)
            self.assertTrue(same_bits(factors, [float(r[0]) for r in rows]))
            self.assertTrue(same_bits(responses, [runner_number(r[1]) for r in rows]))
        self.assertTrue(math.isnan(responses[0]) and rows[0][2] == STALL)
        # A sweep's factor, run alone, gives its response.
        self.assertEqual(motorlab.run("motorlab-8", rows[4][0]), responses[4])


class Grids(unittest.TestCase):
    X = ("d_valve_in", 0.0001, 0.04, 5)  # the first row stalls
    Y = ("p_amb", "0.09", 0.12, 4)

    def test_a_grid_is_its_points_in_order(self):
        z = motorlab.grid("motorlab-8", self.X, self.Y)
        self.assertEqual(z.shape, (5, 4))
        self.assertEqual(z.dtype, np.float64)
        xs, ys = motorlab.grid_axis(*self.X[1:]), motorlab.grid_axis(*self.Y[1:])
        self.assertEqual(list(ys), [0.09, 0.1, 0.11, 0.12])
        for i, j in [(0, 0), (1, 3), (2, 1), (4, 0), (4, 3)]:
            with self.subTest(i=i, j=j):
                alone, failure = motorlab._motorlab.grid_point(
                    "motorlab-8", None, "d_valve_in", repr(xs[i]), "p_amb", repr(ys[j]))
                self.assertTrue(same_bits(z[i, j], alone))
                self.assertEqual(failure == STALL, i == 0)
        # The experiment's own factor, held at a point, is that point's factor.
        self.assertTrue(np.isnan(z[0]).all() and not np.isnan(z[1:]).any())

    def test_threads_and_chunks_give_the_same_bits(self):
        whole = motorlab.grid("motorlab-8", self.X, self.Y, jobs=1)
        self.assertTrue(same_bits(motorlab.grid("motorlab-8", self.X, self.Y, jobs=7), whole))
        chunks = [motorlab._grid_rows("motorlab-8", None, motorlab._axis("x", self.X),
                                      motorlab._axis("y", self.Y), a, b, 2)
                  for a, b in [(0, 2), (2, 3), (3, 5)]]
        self.assertTrue(same_bits(np.concatenate(chunks), whole))

    def test_a_grid_equals_the_runners_grid_row_for_row(self):
        rc, out, err = runner("grid", "motorlab-8", "--x", "d_valve_in", "0.0001", "0.04", "5",
                              "--y", "p_amb", "0.09", "0.12", "4", "--digits", "21")
        if rc == 2 and ("unknown command" in err or "--digits" in err):
            self.skipTest("this runner has no grid command with --digits")
        rows = [r for r in csv.reader(io.StringIO(out)) if r and not r[0].startswith("#")][1:]
        z = motorlab.grid("motorlab-8", self.X, self.Y)
        self.assertEqual(len(rows), z.size)
        self.assertTrue(same_bits(z.reshape(-1), [runner_number(r[2]) for r in rows]))


class Interruptions(unittest.TestCase):
    def test_ctrl_c_stops_a_long_sweep_or_grid(self):
        # Each call would take minutes on two threads; the signal ends it within a run or two.
        calls = ["motorlab.sweep('motorlab-1', 0.02, 0.08, 20000, jobs=2)",
                 "motorlab.grid('motorlab-1', ('fuel_mass', 0.02, 0.08, 200),"
                 " ('p_amb', 0.08, 0.14, 200), jobs=2)"]
        for call in calls:
            with self.subTest(call=call):
                script = ("import motorlab\ntry:\n    print('started', flush=True)\n"
                          f"    {call}\nexcept KeyboardInterrupt:\n    print('stopped')\n")
                child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE,
                                         text=True)
                self.assertEqual(child.stdout.readline(), "started\n")
                time.sleep(0.3)  # into the runs
                child.send_signal(signal.SIGINT)
                try:
                    out, _ = child.communicate(timeout=60)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.communicate()
                    self.fail("the signal did not stop it")
                self.assertEqual((out, child.returncode), ("stopped\n", 0))


if __name__ == "__main__":
    unittest.main(verbosity=2)
