"""What the resource checks run from outside share: failures collected as they are found, an
XPath answer of xmllint, and the report that ends the script (exit 1 when a check failed)."""

import subprocess
import sys

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def xpath(path, expression):
    return subprocess.run(["xmllint", "--xpath", expression, path], capture_output=True, text=True, timeout=60).stdout.rstrip("\n")


def finish():
    for failure in failures:
        print("FAIL:", failure)
    print("%d passed, %d failed" % (0 if failures else 1, len(failures)))
    sys.exit(1 if failures else 0)
