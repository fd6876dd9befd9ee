"""qzform's commands run through one `qzform batch`: each runs in a child forked from a program
that has run nothing yet, as its own program would run, without paying for the program's start
again (the sanitizers' start above all).

    with QzformBatch(QZFORM) as qzform:
        done = qzform.run("compile", app, "400")   # returncode, stdout, stderr as bytes
    shared(QZFORM).run("dump", form, text=True)     # one batch for the check, ended with it
"""
import atexit
import json
import os
import select
import signal
import subprocess
import tempfile


class QzformBatch:
    def __init__(self, qzform):
        self._folder = tempfile.TemporaryDirectory()
        # A session of its own: a command that outlives its time ends with the batch.
        self._program = subprocess.Popen([qzform, "batch", self._folder.name], stdin=subprocess.PIPE, stdout=subprocess.PIPE, start_new_session=True)

    def run(self, *args, timeout=None, text=False):
        """The command's end as subprocess.run gives it with capture_output (a signal's end is
        minus the signal); past the timeout (seconds) the batch is killed and TimeoutExpired
        raised."""
        line = json.dumps([str(a) for a in args]) + "\n"
        self._program.stdin.write(line.encode())
        self._program.stdin.flush()
        # The batch writes nothing but a status line a command, so nothing waits in the buffer.
        if timeout is not None and not select.select([self._program.stdout], [], [], timeout)[0]:
            os.killpg(self._program.pid, signal.SIGKILL)
            self._program.wait()
            raise subprocess.TimeoutExpired(["qzform", *args], timeout)
        status = self._program.stdout.readline()
        if not status:
            raise RuntimeError("qzform batch ended at %s (status %s)" % (line.strip(), self._program.wait()))

        def output(name):
            with open(os.path.join(self._folder.name, name), "rb") as f:
                data = f.read()
            return data.decode() if text else data

        return subprocess.CompletedProcess(["qzform", *args], int(status), output("stdout"), output("stderr"))

    def close(self):
        self._program.stdin.close()
        status = self._program.wait()
        self._folder.cleanup()
        if status != 0:
            raise RuntimeError("qzform batch ended with status %d" % status)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


_SHARED = {}


def shared(qzform):
    """The batch the check's commands of that program share, ended when the check ends."""
    if qzform not in _SHARED:
        _SHARED[qzform] = QzformBatch(qzform)
        atexit.register(_SHARED[qzform].close)
    return _SHARED[qzform]
