"""Writing a generated documentation page, or checking that it is current."""
import os
import sys


def write_or_check(text, output, root, script, argv):
    """With --check in argv: 0 when output holds text, else 1 with a message naming the
    script that rewrites it. Without: writes text to output. Answers the exit status."""
    if "--check" in argv:
        try:
            with open(output, encoding="utf-8") as fh:
                current = fh.read()
        except FileNotFoundError:
            current = None
        if current != text:
            print(f"{os.path.relpath(output, root)} is out of date: run {script}", file=sys.stderr)
            return 1
        return 0
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with open(output, "w", encoding="utf-8", newline="\n") as fh:
        fh.write(text)
    return 0
