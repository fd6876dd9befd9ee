"""qzform's commands run through one `qzform batch`: each runs in a child forked from a program
that has run nothing yet, as its own program would run, without paying for the program's start
again (the sanitizers' start above all).

    with QzformBatch(QZFORM) as qzform:
        done = qzform.run("compile", app, "400")   # returncode, stdout, stderr as bytes
"""
import json
import os
import subprocess
import tempfile


class QzformBatch:
    def __init__(self, qzform):
        self._folder = tempfile.TemporaryDirectory()
        self._program = subprocess.Popen([qzform, "batch", self._folder.name], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def run(self, *args):
        """The command's end as subprocess.run gives it with capture_output (a signal's end is
        minus the signal)."""
        line = json.dumps([str(a) for a in args]) + "\n"
        self._program.stdin.write(line.encode())
        self._program.stdin.flush()
        status = self._program.stdout.readline()
        if not status:
            raise RuntimeError("qzform batch ended at %s (status %s)" % (line.strip(), self._program.wait()))

        def output(name):
            with open(os.path.join(self._folder.name, name), "rb") as f:
                return f.read()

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
