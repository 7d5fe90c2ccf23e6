"""Grid points per second through the Python module: locally on 1, 4 and all cores, and through a
Dask LocalCluster of worker processes (one thread each).  Each figure is the median of a few
rounds, the settings taken in turn round after round, so that a load that comes and goes on a
shared machine falls on all of them alike.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_grid.py [--rounds 3]
        [--size 30] [--workers N]
"""

import argparse
import os
import statistics
import time

import motorlab

EXPERIMENT = "motorlab-1"


def axes(size):
    return ("fuel_mass", 0.02, 0.08, size), ("p_amb", 0.08, 0.14, size)


def timed(call):
    started = time.perf_counter()
    call()
    return time.perf_counter() - started


def main():
    cores = os.cpu_count() or 1
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--size", type=int, default=30, help="points along each axis")
    parser.add_argument("--workers", type=int, default=cores,
                        help="worker processes of the cluster (default: one per core)")
    args = parser.parse_args()
    x, y = axes(args.size)
    points = args.size * args.size

    settings = {f"local, {j} thread{'s' if j > 1 else ''}": j for j in sorted({1, 4, cores})}
    cluster = client = None
    try:
        from distributed import Client, LocalCluster
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               dashboard_address=None)
        client = Client(cluster)
        client.run(lambda: __import__("motorlab"))  # the workers' imports not in the timing
    except ImportError:
        print("distributed is not installed: no cluster figure")

    runs = {name: [] for name in settings}
    cluster_name = f"LocalCluster, {args.workers} worker processes"
    if client is not None:
        runs[cluster_name] = []
    reference = motorlab.grid(EXPERIMENT, x, y)
    for _ in range(args.rounds):
        for name, jobs in settings.items():
            runs[name].append(timed(lambda: motorlab.grid(EXPERIMENT, x, y, jobs=jobs)))
        if client is not None:
            result = []
            runs[cluster_name].append(
                timed(lambda: result.append(motorlab.grid(EXPERIMENT, x, y, client=client))))
            assert result[0].tobytes() == reference.tobytes(), "the cluster's bits differ"

    print(f"{EXPERIMENT}, {args.size}x{args.size} grid ({points} runs), {cores} cores, "
          f"median of {args.rounds} rounds:")
    for name, seconds in runs.items():
        median = statistics.median(seconds)
        print(f"  {name:<36} {points / median:8.1f} points/s  ({median:.2f} s a grid)")
    if client is not None:
        client.close()
        cluster.close()


if __name__ == "__main__":
    main()
