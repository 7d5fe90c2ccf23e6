"""The engine experiments of the motorlab stations, from Python.

    import motorlab
    motorlab.stations()                       # ['motorlab-1', ..., 'motorlab-10']
    motorlab.run('motorlab-8', 0.03)          # the response, as `motorlab run motorlab-8 0.03`
    f, r = motorlab.sweep('motorlab-8', 0.03, 0.04, 11)
    z = motorlab.grid('motorlab-8', x=('d_valve_in', 0.03, 0.04, 11),
                      y=('p_amb', 0.09, 0.12, 7))

Every function gives the runner's numbers bit for bit (each 80-bit response rounded to the
nearest float).  Runs, sweeps and grids run on threads of their own without the GIL; Ctrl-C stops
a sweep or a grid.  A grid also runs on a Dask cluster: grid(..., client=Client(...)).
"""

import math
import numbers
import os

import numpy as np

from . import _motorlab
from ._motorlab import RunFailed

__all__ = ["RunFailed", "stations", "inputs", "state_columns", "run", "sweep", "grid",
           "grid_axis"]


def stations():
    """The stations' names, in the catalogue's order."""
    return _motorlab.stations()


def inputs():
    """The inputs an experiment may vary, as (name, unit) pairs: the names grid() takes."""
    return _motorlab.inputs()


def state_columns():
    """The columns of run(..., states=True)'s states, as (name, unit) pairs."""
    return _motorlab.state_columns()


def _number_text(what, value):
    """The text the runner would be given for `value`.

    A text is passed as it is ('.' as the decimal separator).  A float becomes its shortest repr,
    the text that reads back to it: run('motorlab-8', 0.03) runs the factor '0.03', as the runner
    does, not the float's exact binary value.
    """
    if isinstance(value, str):
        return value
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{what} must be a number or its text, not {type(value).__name__}")
    if isinstance(value, numbers.Integral):
        return str(int(value))
    return repr(float(value))


def _experiment(experiment):
    """The experiment's name as the extension takes it: a station's or a file's path."""
    return os.fspath(experiment)


def _shipped(name):
    """A file's experiment with the file's bytes, so that the machines that run it need no copy
    of the file; a station as it is."""
    if name in _motorlab.stations():
        return name, None
    try:
        with open(name, "rb") as f:
            return name, f.read()
    except FileNotFoundError:
        return name, None  # the extension says it is neither a station nor a file
    except OSError as e:
        raise ValueError(f"{name}: {e.strerror}") from None


def run(experiment, factor=None, states=False):
    """Runs the experiment once and returns its response as a float.

    experiment: a station's name ('motorlab-8') or an experiment file's path.
    factor: the factor in its input's unit, as a float or a text with '.' as the decimal
        separator; a float runs as the text of its shortest repr (0.03 as '0.03'), so the
        response is exactly that of `motorlab run EXPERIMENT 0.03`.  None: the experiment's own
        factor.
    states: also return the run's states, one record per step (the first before the first step),
        as a numpy structured array of float64 fields named as the runner's --states columns
        (see state_columns()): (response, states).

    A factor that is no number or a file that is no experiment raises ValueError; a run that
    stalls, passes the step limit or faults raises RunFailed with the station's message.
    """
    factor_text = None if factor is None else _number_text("factor", factor)
    response, table = _motorlab.run(_experiment(experiment), None, factor_text, bool(states))
    if not states:
        return response
    dtype = np.dtype([(column, np.float64) for column, _ in _motorlab.state_columns()])
    return response, np.ascontiguousarray(table).view(dtype).reshape(-1)


def sweep(experiment, lo, hi, n, jobs=None):
    """Runs the experiment at n factors evenly spaced from lo to hi, as `motorlab sweep`.

    Each factor runs as the runner's sweep writes it (15 significant digits).  Returns
    (factors, responses), two float64 arrays of n values; a response is NaN where its run
    failed.  jobs: threads (default: one per core).
    """
    return _motorlab.sweep(_experiment(experiment), None, _number_text("lo", lo), _number_text("hi", hi),
                           _count("n", n), jobs)


def grid_axis(lo, hi, n):
    """The n values of a grid axis from lo to hi, as the grid's runs read them."""
    return _motorlab.grid_axis(_number_text("lo", lo), _number_text("hi", hi), _count("n", n))


def _count(what, n):
    if isinstance(n, bool) or not isinstance(n, numbers.Integral):
        raise TypeError(f"{what} must be a whole number, not {type(n).__name__}")
    return int(n)


def _axis(what, axis):
    try:
        name, lo, hi, n = axis
    except (TypeError, ValueError):
        raise TypeError(f"{what} must be (input, lo, hi, count)") from None
    return (str(name), _number_text(f"{what} lo", lo), _number_text(f"{what} hi", hi),
            _count(f"{what} count", n))


def _grid_rows(name, text, x, y, rows_from, rows_to, jobs):
    """Rows [rows_from, rows_to) of a grid: a chunk, as a Dask worker runs it."""
    return _motorlab.grid(name, text, *x, *y, rows_from, rows_to, jobs)


def grid(experiment, x, y, jobs=None, client=None, rows_per_chunk=None, retries=3):
    """Runs the experiment over a grid of two inputs; returns an n-by-m float64 array.

    x, y: (input, lo, hi, count), the input by its name (see inputs()) in its unit; entry [i, j]
    is the response with x at its i-th value and y at its j-th (see grid_axis()), NaN where the
    run failed.  Each point is the experiment with both inputs held at the point's values, run at
    its own factor, as `motorlab grid` runs it.

    Without a client the points run here on `jobs` threads (default: one per core).  With a
    dask.distributed Client the rows are split into chunks of rows_per_chunk (default: about four
    chunks per worker thread), each a task that runs its points on `jobs` threads of its worker
    (default 1: the worker's own threads run the chunks side by side).  A chunk that fails is run
    again up to `retries` times, and so is one whose worker is lost; the array is the same, bit
    for bit, as without a client.  The workers must be able to import motorlab.
    """
    x, y = _axis("x", x), _axis("y", y)
    n = x[3]
    if client is None:
        return _motorlab.grid(_experiment(experiment), None, *x, *y, 0, n, jobs)
    name, text = _shipped(_experiment(experiment))

    # The whole grid's checks (names, numbers, counts) here, before any task is sent.
    _motorlab.grid(name, text, *x, *y, 0, 0, 1)
    if rows_per_chunk is None:
        threads = sum(client.nthreads().values()) or 1
        rows_per_chunk = max(1, math.ceil(n / (4 * threads)))
    rows_per_chunk = _count("rows_per_chunk", rows_per_chunk)
    if rows_per_chunk < 1:
        raise ValueError("rows_per_chunk must be at least 1")
    starts = range(0, n, rows_per_chunk)
    # Pure tasks: a chunk's key is that of its arguments, and running it twice gives its bits.
    futures = [client.submit(_grid_rows, name, text, x, y, start, min(start + rows_per_chunk, n),
                             1 if jobs is None else jobs, pure=True, retries=retries)
               for start in starts]
    try:
        chunks = client.gather(futures)
    finally:
        for future in futures:
            future.release()
    return np.concatenate(chunks, axis=0) if chunks else np.empty((0, y[3]))
