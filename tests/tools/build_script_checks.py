#!/usr/bin/env python3
"""build.sh and the build folder's options: a folder configured already, by hand or by the
script, keeps the options the environment does not ask for; one it is asked to change is
configured again with that option alone, and the script says so. cmake, dpkg-query and the
program are stand-ins that write down how they were called.

Usage: build_script_checks.py BUILD_SH
"""
import os
import stat
import subprocess
import sys
import tempfile

BUILD_SH = sys.argv[1]
failures = []

FAKE_CMAKE = r'''#!/usr/bin/env python3
import os, sys
with open(os.environ["FAKE_LOG"], "a") as log:
    log.write("cmake\t" + "\t".join(sys.argv[1:]) + "\n")
args = sys.argv[1:]
if "-B" in args:
    folder = args[args.index("-B") + 1]
    os.makedirs(folder, exist_ok=True)
    cache = os.path.join(folder, "CMakeCache.txt")
    entries = {}
    if os.path.exists(cache):
        for line in open(cache):
            name, _, value = line.rstrip("\n").partition("=")
            entries[name.split(":")[0]] = (name, value)
    for arg in args:
        if arg.startswith("-D"):
            name, _, value = arg[2:].partition("=")
            entries[name] = (name + ":STRING", value)
    with open(cache, "w") as f:
        for name, value in entries.values():
            f.write(f"{name}={value}\n")
    open(os.path.join(folder, "build.ninja"), "w").close()
'''

FAKE_DPKG = '#!/bin/sh\nprintf "install ok installed"\n'
FAKE_QZ = '#!/bin/sh\necho "qz\t$*" >> "$FAKE_LOG"\n'


def write_program(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def main():
    with tempfile.TemporaryDirectory() as work:
        tools = os.path.join(work, "bin")
        os.mkdir(tools)
        write_program(os.path.join(tools, "cmake"), FAKE_CMAKE)
        write_program(os.path.join(tools, "dpkg-query"), FAKE_DPKG)
        log = os.path.join(work, "log.txt")

        def folder(name, cache):
            """A build folder with a program and, when cache is given, configured already."""
            path = os.path.join(work, name)
            os.makedirs(os.path.join(path, "src"))
            write_program(os.path.join(path, "src", "qz"), FAKE_QZ)
            if cache is not None:
                with open(os.path.join(path, "CMakeCache.txt"), "w") as f:
                    f.write(cache)
                open(os.path.join(path, "build.ninja"), "w").close()
            return path

        def build_sh(label, build_dir, args, env_extra):
            open(log, "w").close()
            env = {k: v for k, v in os.environ.items() if k not in ("QZ_WERROR", "QZ_UNITY", "UNIT_TESTS", "QZ_TIMES")}
            env.update({"PATH": tools + os.pathsep + env["PATH"], "FAKE_LOG": log, "BUILD_DIR": build_dir, "JOBS": "1"})
            env.update(env_extra)
            done = subprocess.run(["bash", BUILD_SH] + args, capture_output=True, text=True, timeout=60, env=env)
            if done.returncode != 0:
                failures.append(f"{label}: status {done.returncode}, stderr {done.stderr[:300]!r}")
            calls = [line.rstrip("\n").split("\t") for line in open(log)]
            configures = [call[1:] for call in calls if call[0] == "cmake" and "--build" not in call]
            builds = [call for call in calls if call[0] == "cmake" and "--build" in call]
            runs = [call[1:] for call in calls if call[0] == "qz"]
            return configures, builds, runs, done.stderr

        # Configured by hand with warnings as errors (a cache that says TRUE for ON, as cmake
        # takes it): run builds and starts the example, the folder's options untouched.
        by_hand = "QZ_WERROR:BOOL=ON\nQZ_UNITY:BOOL=TRUE\nQZ_UNIT_TESTS:BOOL=ON\nCMAKE_BUILD_TYPE:STRING=RelWithDebInfo\n"
        hand = folder("hand", by_hand)
        configures, builds, runs, err = build_sh("run on a folder configured by hand", hand, ["run"], {})
        if configures:
            failures.append(f"run on a folder configured by hand configured it again: {configures}")
        if "configuring" in err:
            failures.append(f"run on a folder configured by hand said {err!r}")
        if len(builds) != 1 or runs != [[os.path.join(hand, "examples", "Shop.qzbase")]]:
            failures.append(f"run on a folder configured by hand: builds {builds}, runs {runs}")

        # The same folder asked for another option: that option alone, and a word of it.
        configures, builds, _, err = build_sh("build asking for no warnings as errors", hand, ["build"], {"QZ_WERROR": "0"})
        if len(configures) != 1 or [a for a in configures[0] if a.startswith("-D")] != ["-DQZ_WERROR=OFF"]:
            failures.append(f"QZ_WERROR=0 on a folder with it ON: configured {configures}")
        if "configuring " + hand + " again, with QZ_WERROR=OFF (it had ON)" not in err:
            failures.append(f"QZ_WERROR=0 on a folder with it ON said {err!r}")
        if len(builds) != 1:
            failures.append(f"QZ_WERROR=0: builds {builds}")
        # Asked again for what it now has: nothing configured.
        configures, _, _, err = build_sh("build asking for what the folder has", hand, ["build"], {"QZ_WERROR": "0", "QZ_UNITY": "1"})
        if configures or "configuring" in err:
            failures.append(f"options the folder has already configured it again: {configures} {err!r}")

        # A new folder takes every option, defaults included, with nothing of the marks.
        new = folder("new", None)
        configures, _, _, _ = build_sh("build into a new folder", new, ["build"], {})
        options = sorted(a for a in configures[0] if a.startswith("-D")) if len(configures) == 1 else configures
        if options != ["-DQZ_UNITY=ON", "-DQZ_UNIT_TESTS=ON", "-DQZ_WERROR=OFF"]:
            failures.append(f"a new folder configured with {options}")

        # The sanitizer build's own options are no defaults: a folder without one of them gets
        # it, and keeps its library batches, which the environment did not ask about.
        asan = folder("hand-asan", "QZ_SANITIZE:BOOL=OFF\nCMAKE_BUILD_TYPE:STRING=Debug\nCMAKE_CXX_FLAGS_DEBUG:STRING=-O1 -g1\n"
            "QZ_LIBRARY_UNITY:BOOL=ON\nQZ_UNITY:BOOL=ON\nQZ_WERROR:BOOL=ON\n")
        configures, _, _, err = build_sh("fuzz on a sanitizer folder configured by hand", hand, ["fuzz", "1"], {"ASAN_BUILD_DIR": asan})
        options = [a for a in configures[0] if a.startswith("-D")] if len(configures) == 1 else configures
        if options != ["-DQZ_SANITIZE=ON"] or "QZ_SANITIZE=ON (it had OFF)" not in err:
            failures.append(f"a sanitizer folder without QZ_SANITIZE: configured {options}, said {err!r}")

    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("build script checks passed")


if __name__ == "__main__":
    main()
