#!/usr/bin/env python3
"""Web areas on the fake engine in qz, driven by the control channel's "web" verb: the area
opened its URL variable's page; a played loading runs the form method's end-of-load event in
the form's process (the script's answer and the page's title in the log); page script's bridge
calls, answered in the area's process, give 5 for the published Add, null for an unpublished
method, a page of another origin, a sub-frame and a method that sets no result; the same calls
through "$qz" give their callback 5, undefined for no result, and no call for the refused ones;
the bridge lists the published methods; the
verb refuses a name that is no web area.

  web_area_fake_checks.py QZ QZAPP FIXTURES
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, FIXTURES = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check = checks.check
PAGE = "http://127.0.0.1:9/page.html"

SHOW = """vURL:="%s"
$w:=form_window_open("Forms/Web.json";1)
form_dialog_show("Forms/Web.json")
""" % PAGE

ON_WEB = """// The end of each load: a script's value and the page's title
If (form_current_event_code=49)
	event_log_write(1;"loaded "+value_to_text(web_area_script_evaluate(*;"web";"1+1";9))+" "+web_area_title_get(*;"web"))
End if
"""


def replies(channel, window, count, kind="replies"):
	"""The bridge replies (or the "$qz" callbacks) once there are as many as asked (they come
	from the form's process)."""
	for _ in range(400):
		answer = channel.ask(do="web", window=window, name="web")
		got = answer.get("web", {}).get(kind, [])
		if len(got) >= count:
			return got
		time.sleep(0.05)
	return got


with tempfile.TemporaryDirectory() as work:
	source = os.path.join(work, "src")
	shutil.copytree(os.path.join(FIXTURES, "app"), source)
	os.makedirs(os.path.join(source, "database"), exist_ok=True)
	with open(os.path.join(source, "database", "onStartup.qzm"), "w") as out:
		out.write('$p:=process_start("Show_web";0;"Web")\n')
	for name, text in (("Show_web", SHOW), ("On_web", ON_WEB)):
		with open(os.path.join(source, "methods", name + ".qzm"), "w") as out:
			out.write(text)
	with open(os.path.join(source, "settings.QzSettings"), "w") as out:
		out.write('<preferences><com.qz><web_area bridge_origins="http://127.0.0.1:9"/></com.qz></preferences>\n')
	built = os.path.join(work, "out")
	if not qzcontrol.build_app(QZAPP, source, built):
		sys.exit(1)
	env = qzcontrol.run_env(work, os.path.join(work, "c.sock"))
	env["QZ_WEBENGINE"] = "fake"
	run_out = os.path.join(work, "run.out")
	with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
		qz = subprocess.Popen([QZ, os.path.join(built, "Webs.qzbase")], stdout=out, stderr=err, env=env)
	try:
		channel = qzcontrol.connect(env["QZ_CONTROL"])
		window = channel.window("Web")["reference"]
		report = channel.ask(do="web", window=window, name="web")
		check(report.get("ok") and report["web"].get("opened") == [PAGE], f"the page opened: {report}")
		check(report.get("web", {}).get("bridge") == ["Add", "Record"], f"the published methods: {report}")
		channel.ask(do="web", window=window, name="web", play="answer", script="1+1", json="2")
		channel.ask(do="web", window=window, name="web", play="title", text="Fake page")
		channel.ask(do="web", window=window, name="web", play="load")
		qzcontrol.wait_line(run_out, "loaded")
		calls = [
			(json.dumps({"method": "Add", "parameters": [2, 3]}), PAGE, True),
			(json.dumps({"method": "Hidden", "parameters": []}), PAGE, True),
			(json.dumps({"method": "Add", "parameters": [1, 1]}), "http://127.0.0.2:9/other.html", True),
			(json.dumps({"method": "Add", "parameters": [1, 1]}), PAGE, False),
			(json.dumps({"method": "Record", "parameters": ["posted"]}), PAGE, True),
		]
		for payload, page, top in calls:
			channel.ask(do="web", window=window, name="web", play="call", payload=payload, page=page, top=top)
		check(replies(channel, window, len(calls)) == [5, None, None, None, None], f"bridge replies: {replies(channel, window, len(calls))}")
		# The same calls through "$qz" with a callback: a result is its argument, a method that
		# sets none gives it undefined (no argument in the report), a refused call calls
		# nothing; the calls after those still run, in order.
		calls[4:] = [
			(json.dumps({"method": "Record", "parameters": ["called"]}), PAGE, True),
			(json.dumps({"method": "Add", "parameters": [20, 3]}), PAGE, True),
		]
		for payload, page, top in calls:
			channel.ask(do="web", window=window, name="web", play="method", payload=payload, page=page, top=top)
		expected = [{"call": 1, "argument": 5}, {"call": 5}, {"call": 6, "argument": 23}]
		got = replies(channel, window, len(expected), "callbacks")
		check(got == expected, f"$qz callbacks: {got}")
		refused = channel.ask(do="web", window=window, name="log")
		check(refused.get("ok") is False and refused.get("error") == "no such web area", f"not a web area: {refused}")
		channel.ask(do="quit")
		status = qzcontrol.wait(qz, 60)
		check(status == 0, f"qz ended with status {status}")
	except (AssertionError, OSError, ValueError, KeyError) as error:
		check(False, f"{error}: {open(os.path.join(work, 'run.err')).read()}")
		qzcontrol.stop(qz)
	lines = qzcontrol.log_lines(run_out)
	check("loaded 2 Fake page" in lines, f"no end-of-load line in {lines}")
	check(not any(line.startswith("Hidden") for line in lines), "the unpublished method ran")

sys.exit(checks.report("web area fake checks"))
