"""A grid on a Dask cluster of worker processes, one of which is killed in mid-grid: its chunks
run again elsewhere and the array is the local grid's, bit for bit."""

import os
import signal
import threading
import time
import unittest

import numpy as np
from distributed import Client, LocalCluster

import motorlab

X = ("fuel_mass", 0.02, 0.08, 40)
Y = ("p_amb", 0.08, 0.14, 40)


def kill_a_busy_worker(client, pids, killed, give_up):
    """Once two chunks are done, kills a worker that is running one and holds another's result
    (that one is lost too), or at least is running one."""
    while not give_up.is_set():
        done = [key for key, where in client.who_has().items() if where]
        processing = {w: keys for w, keys in client.processing().items() if keys}
        if len(done) >= 2 and processing:
            holders = {w for key in done for w in client.who_has()[key]}
            busy = sorted(processing, key=lambda w: w not in holders)
            os.kill(pids[busy[0]], signal.SIGKILL)
            killed.append((busy[0], len(done)))
            return
        time.sleep(0.05)


class DaskGrid(unittest.TestCase):
    def test_a_lost_worker_loses_no_point(self):
        serial = motorlab.grid("motorlab-1", X, Y, jobs=os.cpu_count())
        self.assertEqual(serial.shape, (40, 40))
        with LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            pids = client.run(os.getpid)
            killed, give_up = [], threading.Event()
            killer = threading.Thread(target=kill_a_busy_worker,
                                      args=(client, pids, killed, give_up))
            killer.start()
            started = time.monotonic()
            try:
                z = motorlab.grid("motorlab-1", X, Y, client=client, rows_per_chunk=2)
            finally:
                give_up.set()
                killer.join()
            print(f"40x40 on 3 worker processes, one killed: {time.monotonic() - started:.1f} s")
        self.assertTrue(killed, "no worker was killed")
        self.assertEqual(z.dtype, np.float64)
        self.assertEqual(z.tobytes(), serial.tobytes())


if __name__ == "__main__":
    unittest.main(verbosity=2)
