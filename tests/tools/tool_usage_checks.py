#!/usr/bin/env python3
"""The developer tools' command lines, as a user meets them.

--help (and -h) prints the usage on standard output with status 0 and nothing on standard
error; no arguments or an unknown command print it on standard error with status 2. Every
command the README shows for a tool ("build/tools/NAME [OPTIONS] COMMAND ...") is one its
usage names, and each option the README gives after it is in that command's usage lines. A
program after --programs (one without commands, qzserver) prints its usage the same way for
--help, and refuses an unknown option with status 2 and its usage.

Usage: tool_usage_checks.py README.md TOOL... [--programs PROGRAM...]
"""
import os
import re
import subprocess
import sys

failures = []


def run(tool, *args):
    done = subprocess.run([tool, *args], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


def usage_commands(name, usage):
    """The command words of a usage text: a line's first word after NAME and its options,
    each alternative of "a|b", and the words after " | " (the same command's other forms)."""
    words = set()
    for line in usage.splitlines():
        line = re.sub(r"^\s*(usage:)?\s*", "", line)
        if not line.startswith(name + " "):
            continue
        for part in line[len(name) + 1:].split(" | "):
            bare = part
            while re.search(r"\[[^\[\]]*\]", bare):
                bare = re.sub(r"\[[^\[\]]*\]", "", bare)
            tokens = [t for t in bare.split() if not t.startswith("-")]
            if tokens:
                words.update(tokens[0].split("|"))
    return words


def usage_options(name, usage):
    """The options each command's usage lines give: a line's command word (its first lower-case
    word after NAME), with the lines indented under it that carry on."""
    options = {}
    command = None
    for line in usage.splitlines():
        bare = re.sub(r"^\s*(usage:)?\s*", "", line)
        if bare.startswith(name + " "):
            words = [w for w in re.split(r"[\s\[\]()|]+", bare[len(name) + 1:]) if w]
            command = next((w for w in words if re.match(r"[a-z]", w)), None)
        elif not line.startswith(" ") or not bare.startswith("["):
            command = None
        if command:
            options.setdefault(command, set()).update(re.findall(r"--[a-z][-a-z]*", bare))
    return options


def readme_options(name, readme):
    """The options the README gives after a command of the tool, by command."""
    shown = {}
    for line in readme.splitlines():
        match = re.match(rf"build/tools/{name}((?: --?[a-z][-a-z]*(?: [A-Z][A-Z.]*)?)*) ([a-z][-a-z]*)(.*)", line)
        if match:
            shown.setdefault(match.group(2), set()).update(re.findall(r"(?<![\w-])--[a-z][-a-z]*", match.group(3).split("#")[0]))
    return shown


def help_usage(tool, name):
    """The usage --help and -h print, each checked; the last one's text."""
    usage = ""
    for option in ("--help", "-h"):
        status, out, err = run(tool, option)
        if status != 0:
            failures.append(f"{name} {option}: status {status}")
        if not out.startswith(f"usage: {name} "):
            failures.append(f"{name} {option}: no usage on standard output: {out[:120]!r}")
        if err:
            failures.append(f"{name} {option}: wrote on standard error: {err[:120]!r}")
        usage = out
    return usage


def check_program(program):
    name = os.path.basename(program)
    help_usage(program, name)
    status, out, err = run(program, "--no-such-option")
    if status != 2:
        failures.append(f"{name} --no-such-option: status {status}, not 2")
    if out:
        failures.append(f"{name} --no-such-option: wrote on standard output: {out[:120]!r}")
    if "--no-such-option" not in err or "usage: " not in run(program)[2]:
        failures.append(f"{name}: an unknown option or no arguments without its error and usage: {err[:120]!r}")


def main():
    readme = open(sys.argv[1], encoding="utf-8").read()
    arguments = sys.argv[2:]
    programs = arguments[arguments.index("--programs") + 1:] if "--programs" in arguments else []
    tools = arguments[:arguments.index("--programs")] if "--programs" in arguments else arguments
    for program in programs:
        check_program(program)
    for tool in tools:
        name = os.path.basename(tool)
        usage = help_usage(tool, name)
        for wrong in ([], ["no-such-command"]):
            status, out, err = run(tool, *wrong)
            if status != 2:
                failures.append(f"{name} {wrong}: status {status}, not 2")
            if out:
                failures.append(f"{name} {wrong}: wrote on standard output: {out[:120]!r}")
            if f"usage: {name} " not in err and f"{name}: usage: " not in err:
                failures.append(f"{name} {wrong}: no usage on standard error: {err[:120]!r}")
        known = usage_commands(name, usage)
        shown = set()
        for match in re.finditer(rf"build/tools/{name}((?: --?[a-z][-a-z]*(?: [A-Z][A-Z.]*)?)*) ([a-z][-a-z|]*)", readme):
            shown.update(match.group(2).split("|"))
        if not shown:
            failures.append(f"{name}: no command of it found in the README")
        for command in sorted(shown - known):
            failures.append(f"{name}: the README's '{command}' is not in its usage")
        given = usage_options(name, usage)
        for command, options in sorted(readme_options(name, readme).items()):
            for option in sorted(options - given.get(command, set())):
                failures.append(f"{name}: the README's '{command} {option}' is not in its usage")
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("tool usage checks passed")


if __name__ == "__main__":
    main()
