#!/usr/bin/env python3
"""Notifications of a user's application under qz, headless: on a session bus of its own
(dbus-run-session), dbus-monitor sees one Notify with the title, the message and 999999000 ms
for notification_show with two parameters and 5000 ms for a duration of 5; without a bus the
success flag is still set.
usage: notification_checks.py QZ QZAPP EXAMPLES_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, EXAMPLES = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
CLIENT = ("import json, sys\nfrom qzcontrol import wait_line\n"
          "print(json.dumps({'done': wait_line(sys.argv[2], 'done ')}))\n")


def run_app(work, base):
    report, lines, _ = qzcontrol.run_with_client(checks, QZ, base, work, CLIENT)
    return report, lines


def main():
    if os.environ.get("QZ_NOTIFY_ON_BUS") != "1":
        # Again on a session bus of its own, which ends with the run.
        if not shutil.which("dbus-run-session") or not shutil.which("dbus-monitor"):
            print("skipped: dbus-run-session or dbus-monitor is missing")
            return 0
        env = dict(os.environ, QZ_NOTIFY_ON_BUS="1")
        return subprocess.run(["dbus-run-session", "--", sys.executable, *sys.argv], env=env).returncode
    work = tempfile.mkdtemp()
    try:
        src = os.path.join(work, "src")
        shutil.copytree(os.path.join(EXAMPLES, "shop"), src)
        with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
            out.write('OK:=0\nnotification_show("Stock low";"Only 3 left")\nevent_log_write(1;"shown "+value_to_text(OK))\n'
                      'notification_show("Second";"Five seconds";5)\nevent_log_write(1;"done "+value_to_text(OK))\n')
        if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
            return 1
        base = os.path.join(work, "out", "Shop.qzbase")
        monitor_out = open(os.path.join(work, "monitor.txt"), "w")
        monitor = subprocess.Popen(["dbus-monitor", "--session", "interface='org.freedesktop.Notifications'"], stdout=monitor_out, stderr=subprocess.DEVNULL)
        time.sleep(1)
        report, lines = run_app(os.path.join(work, "bus"), base)
        time.sleep(1)
        monitor.terminate()
        monitor.wait(timeout=10)
        monitor_out.close()
        checks.check("shown 1" in lines and report.get("done") == "done 1", f"the success flag on the bus: {lines}")
        seen = open(os.path.join(work, "monitor.txt")).read()
        calls = [c for c in seen.split("method call")[1:] if "member=Notify" in c]
        checks.check(len(calls) == 2, f"two Notify calls seen: {seen[-3000:]}")
        if len(calls) == 2:
            first, second = calls
            checks.check('string "Stock low"' in first and 'string "Only 3 left"' in first and "int32 999999000" in first, f"the first: {first}")
            checks.check('string "Second"' in second and "int32 5000" in second, f"the second: {second}")
        # Without a bus: only counted, the flag set all the same.
        os.environ.pop("DBUS_SESSION_BUS_ADDRESS", None)
        report, lines = run_app(os.path.join(work, "nobus"), base)
        checks.check("shown 1" in lines and report.get("done") == "done 1", f"the success flag without a bus: {lines}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return checks.report("notification_checks")


if __name__ == "__main__":
    sys.exit(main())
