#!/usr/bin/env python3
"""qzform batch: each command ends as the same command run alone ends, its status, standard
output and standard error alike, and nothing of one command reaches the next (neither a
variable nor the clipboard the one before set). A command past its time ends with its batch.
A line that is no array of texts ends the batch with status 2.

  qzform_batch_checks.py QZFORM FIXTURES
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

import qzform_batch

QZFORM, FIXTURES = sys.argv[1], sys.argv[2]
FORM = os.path.join(FIXTURES, "entry.json")


def commands(folder):
    """The commands, with the scripts they play written in the folder."""
    scripts = {"copy": [{"click": "n"}, {"text": "probe"}, {"select": [0, 5]}, {"copy": "n"}], "nothing": []}
    for name, steps in scripts.items():
        with open(os.path.join(folder, name + ".json"), "w") as f:
            json.dump(steps, f)
    return [
        ["convert", "list"],
        ["source", "<>probe:=7", "<>probe"],
        # Neither the variable nor the clipboard the command before left is there.
        ["source", "", "<>probe"],
        ["run", FORM, os.path.join(folder, "copy.json")],
        ["run", FORM, os.path.join(folder, "nothing.json")],
        ["dump", FORM],
        ["dump", os.path.join(FIXTURES, "no such form.json")],
        ["nonsense"],
    ]


# The leak checker's count of the leaks it was told to ignore, which a font cache written by an
# earlier command changes.
SUPPRESSED = re.compile(rb"-+\nSuppressions used:\n.*?-+\n\n", re.S)


def ended(result):
    return result.returncode, result.stdout, SUPPRESSED.sub(b"", result.stderr)


def group_ended(group):
    """Whether the process group is gone within 5 s (its killed members reaped)."""
    for _ in range(50):
        try:
            os.killpg(group, 0)
        except ProcessLookupError:
            return True
        time.sleep(0.1)
    return False


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder, qzform_batch.QzformBatch(QZFORM) as batch:
        listed = commands(folder)
        statuses = []
        for args in listed:
            alone = subprocess.run([QZFORM, *args], capture_output=True)
            batched = batch.run(*args)
            statuses.append(batched.returncode)
            for what, mine, its in zip(("status", "stdout", "stderr"), ended(batched), ended(alone)):
                if mine != its:
                    failures.append("%s: %s %r, alone %r" % (" ".join(args), what, mine[:300], its[:300]))
    if statuses != [0] * 6 + [1, 2]:
        failures.append("the statuses: %s" % statuses)

    # A command past its time ends with its batch, nothing of either left running.
    with tempfile.TemporaryDirectory() as folder:
        script = os.path.join(folder, "long.json")
        with open(script, "w") as f:
            json.dump([{"wait": 600}], f)
        batch = qzform_batch.QzformBatch(QZFORM)
        try:
            batch.run("run", FORM, script, timeout=0.5)
            failures.append("a run of 10 s did not time out after 0.5 s")
        except subprocess.TimeoutExpired:
            if not group_ended(batch._program.pid):
                failures.append("the batch's session is left running after its time")

    with tempfile.TemporaryDirectory() as folder:
        refused = subprocess.run([QZFORM, "batch", folder], input=b'["convert", "list"\n', capture_output=True)
    if refused.returncode != 2 or b"JSON array" not in refused.stderr or refused.stdout:
        failures.append("a line that is no array: %d %r %r" % (refused.returncode, refused.stdout, refused.stderr))

    for failure in failures:
        print("FAIL", failure)
    print("%d commands, %d failed" % (len(listed), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
