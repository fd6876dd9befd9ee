#!/usr/bin/env python3
"""The menus of a converted structure as a user meets them: an old structure whose bar list is
5, -1, 7 and whose bars had no Edit menu of their own is converted by qzapp convert, which names
the bars given the Edit menu after its text; the converted structure holds the bar list as
'LIBA' 1 and the Edit menu as 'MENQ' 33000, and the menu layer reads the bars from them: qzapp
menus shows the bar "Main" first with its menus and the Edit menu second, and qz, run on the
converted structure, shows "Main" (stored as 'BAQz' 5, the first bar of the old list) as the
application's menu bar.

  converted_menus_checks.py QZAPP QZ FIXTURES
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import qzcontrol  # noqa: E402

QZAPP, QZ, FIXTURES = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check = checks.check

work = tempfile.mkdtemp(prefix="qz_converted_menus_")
try:
    old = os.path.join(work, "Old.QzB")
    subprocess.run([sys.executable, os.path.join(FIXTURES, "conversion", "write_old_structure.py"), old, "menus"], check=True)
    env = qzcontrol.run_env(work)
    converted = subprocess.run([QZAPP, "convert", old], capture_output=True, text=True, env=env)
    check(converted.returncode == 0, "qzapp convert failed: " + converted.stderr)
    check("An Edit menu was added to these menu bars: Main  (3)  " in converted.stderr, "no alert naming the bars: " + converted.stderr)
    listed = subprocess.run([QZAPP, "res", "list", old], capture_output=True, text=True, env=env).stdout
    check("LIBA\t1\t12\t" in listed and "LIBA\t0\t" not in listed, "the converted bar list is not 'LIBA' 1: " + listed)
    check("MENQ\t33000\t" in listed, "the Edit menu is not 'MENQ' 33000: " + listed)

    shown = subprocess.run([QZAPP, "menus", old], capture_output=True, text=True, env=env)
    check(shown.returncode == 0, "qzapp menus failed: " + shown.stderr)
    menus = json.loads(shown.stdout) if shown.returncode == 0 else {"menuBars": [], "menus": []}
    bars = menus["menuBars"]
    check([b.get("title") for b in bars] == ["Main", None], "bars: %s" % bars)
    if bars:
        check([(i["title"], i["link"]) for i in bars[0]["items"]] == [("Orders", 3), (":xliff:CommonMenuEdit", 33000), ("Tools", 4)], "Main: %s" % bars[0])
        check(bars[0]["id"] == 1 and bars[-1]["id"] == 3, "the bars' ids are not their places in the old list: %s" % bars)
    by_link = {m["link"]: m for m in menus["menus"]}
    check([i["title"] for i in by_link.get(3, {}).get("items", [])] == ["Report", "Leave"], "Orders: %s" % by_link.get(3))
    check("cut" in [i.get("action") for i in by_link.get(33000, {}).get("items", [])], "Edit: %s" % by_link.get(33000))

    # The application's bar: menu bar 1 is the bar whose own number is 1, whatever resource holds it.
    opened = subprocess.run([QZAPP, "open", old], capture_output=True, text=True, env=env)
    check(opened.returncode == 0, "qzapp open failed: " + opened.stdout + opened.stderr)
    client = 'import json, sys, qzcontrol\nc = qzcontrol.connect(sys.argv[1])\nqzcontrol.wait_line(sys.argv[2], "converted onStartup ran")\nprint(json.dumps([m["text"] for m in c.ask(do="menubar")["menus"]]))\n'
    shown, log, errors = qzcontrol.run_with_client(checks, QZ, old, work, client)
    check(shown == ["Orders", "Edit", "Tools"], "the bar qz shows: %s %s" % (shown, errors))
finally:
    shutil.rmtree(work, ignore_errors=True)
sys.exit(checks.report("converted_menus_checks"))
