#!/usr/bin/env python3
"""Web areas on a dialog of an application built by qzapp, under qzform's fake engine
(QZ_WEBENGINE=fake), which loads nothing and keeps what it was asked: the URL variable set to
"www.example.com" opens http://www.example.com, once for the same text set twice; "www.ab" logs
onURLLoadingError and opens nothing; played loading logs its events in order and the progress
variable ends at 100. The commands open pages and move in the history, a URL filter refuses a
page (onURLFiltering, nothing loaded, the last filtered URL kept), an open of a text that is no
URL raises its error. The bridge: a page of the application's folder calling the published Add
with 2 and 3 gets 5, and so does the content the area loaded itself; an unpublished method, a call from a sub-frame, a page outside the folder,
a page left before the call ran, an area without "methodsAccessibility", or a call past the
queue's bound get null and run nothing; texts stay texts. Without an engine the area draws the
fixed picture.

  qzform_web_checks.py QZFORM QZAPP FIXTURES
"""
import json
import os
import subprocess
import sys
import tempfile

QZFORM, QZAPP, FIXTURES = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []
BEGIN, PROGRESS, END, ERROR = 47, 48, 49, 50


def check(condition, message):
	if not condition:
		failures.append(message)


def run(work, app, steps, engine="fake"):
	script = os.path.join(work, "script.json")
	with open(script, "w") as out:
		json.dump(steps, out)
	env = dict(os.environ)
	env.pop("QZ_WEBENGINE", None)
	if engine:
		env["QZ_WEBENGINE"] = engine
	result = subprocess.run([QZFORM, "run", "--app", app, "--dialog", "Forms/Web.json", script], capture_output=True, text=True, timeout=60, env=env)
	check(result.returncode == 0, f"run --app exited {result.returncode}: {result.stderr}")
	lines = [json.loads(line) for line in result.stdout.splitlines() if line.strip()]
	return (lines[-1] if lines else {}), result.stderr


def call(area, page, method, parameters, top=True):
	return {"webCall": [area, page, json.dumps({"method": method, "parameters": parameters}), top]}


with tempfile.TemporaryDirectory() as work:
	built = subprocess.run([QZAPP, "build", os.path.join(FIXTURES, "app"), work], capture_output=True, text=True)
	check(built.returncode == 0, f"qzapp build exited {built.returncode}: {built.stderr}")
	app = os.path.join(work, "Webs.qzbase", "Webs.QzB")
	page = "file://" + os.path.join(work, "Webs.qzbase", "page.html")
	other = "file://" + os.path.join(work, "Webs.qzbase", "other.html")

	# The URL variable: each case's steps, the URLs the engine opened, what the area logged.
	cases = [
		("the same URL set twice", [{"click": "example"}, {"idle": 1}, {"click": "example"}, {"idle": 1}], ["http://www.example.com"], ""),
		("a text that is no URL", [{"click": "bad"}, {"idle": 1}], [], f"{ERROR}@ www.ab bad request 400 "),
		("loading played", [{"click": "example"}, {"idle": 1}, {"webLoad": "web"}, {"idle": 1}], ["http://www.example.com"],
			f"{BEGIN}@ {PROGRESS}@50 {PROGRESS}@100 {END}@100 "),
	]
	for name, steps, opened, log in cases:
		end, _ = run(work, app, steps)
		web = end.get("web", {}).get("web", {})
		check(web.get("opened") == opened, f"{name}: opened {web.get('opened')}, not {opened}")
		check(end.get("texts", {}).get("log") == log, f"{name}: logged {end.get('texts', {}).get('log')!r}, not {log!r}")

	# The commands: three pages opened and back twice; a filter refusing a page; an open of a
	# text that is no URL (its error ends the method).
	cases = [
		("the history", [{"click": "open1"}, {"idle": 1}, {"click": "nav"}, {"idle": 1}], ["http://one.example/", "http://two.example/", "http://three.example/"],
			"True False http://one.example/ http://two.example/ "),
		("a refused page", [{"click": "open1"}, {"idle": 1}, {"click": "filter"}, {"idle": 1}], ["http://one.example/"],
			"filtered http://evil.example/ http://one.example/ 51@ "),
		("an open of no URL", [{"click": "badopen"}, {"idle": 1}], [], ""),
	]
	for name, steps, opened, log in cases:
		end, _ = run(work, app, steps)
		web = end.get("web", {}).get("web", {})
		check(web.get("opened") == opened, f"{name}: opened {web.get('opened')}, not {opened}")
		check(end.get("texts", {}).get("log") == log, f"{name}: logged {end.get('texts', {}).get('log')!r}, not {log!r}")

	# The other commands: each case's steps, what the area logged, what the engine was given.
	cases = [
		("the filter lists", [{"click": "open1"}, {"idle": 1}, {"click": "filters"}, {"idle": 1}],
			"3 2 *bad* True 1 *outside* True http://good.example/ http://bad.example/ 51@ ", []),
		("the history", [{"click": "open1"}, {"idle": 1}, {"webTitle": ["web", "The first"]}, {"click": "history"}, {"idle": 1}],
			"back 1 http://one.example/ forward 1 http://three.example/ [] all 3 http://one.example/ http://three.example/ [The first] "
			"menu 1 The first http://one.example/ title [] ", []),
		("scripts and functions", [{"click": "open1"}, {"idle": 1}, {"webAnswer": ["web", "1+1", "2"]}, {"webAnswer": ["web", "obj", '{"a": "b"}']},
			{"webAnswer": ["web", "sum", "9"]}, {"click": "script"}, {"idle": 1}],
			"2 3 b [] 9 ", ["script 1+1", "script 1+1", "script obj", 'call sum [2,"three",{"x":4}]', "call sum [5]"]),
		("the options", [{"click": "open1"}, {"idle": 1}, {"click": "options"}, {"idle": 1}], "False True False False ", []),
		("the two actions", [{"click": "open1"}, {"idle": 1}, {"click": "actions"}, {"idle": 1}], "http://one.example/ True ", ["reloadFromOrigin"]),
		("a link handed to the form", [{"click": "open1"}, {"idle": 1}, {"click": "links"}, {"webGo": ["web", "http://outside.example/"]},
			{"webGo": ["web", "http://inside.example/"]}, {"idle": 1}],
			"52@ http://outside.example/ http://inside.example/ ", []),
	]
	for name, steps, log, given in cases:
		# The area is the form's first object that takes the focus: its engine has it.
		given = ["focus"] + given
		end, errors = run(work, app, steps)
		web = end.get("web", {}).get("web", {})
		check(end.get("texts", {}).get("log") == log, f"{name}: logged {end.get('texts', {}).get('log')!r}, not {log!r} {errors}")
		check(web.get("log") == given, f"{name}: the engine was given {web.get('log')}, not {given}")

	# What the bridge offers page script: the methods published to the web, on an area that
	# allows access only.
	end, _ = run(work, app, [])
	check(end.get("web", {}).get("web", {}).get("bridge") == ["Add", "Record"], f"the bridge offers {end.get('web', {}).get('web', {}).get('bridge')}")
	check(end.get("web", {}).get("closed", {}).get("bridge") == [], f"the closed area offers {end.get('web', {}).get('closed', {}).get('bridge')}")

	# The bridge: each case's steps before the idle pass, the answers, what the methods logged.
	cases = [
		("a published method", [call("web", page, "Add", [2, 3])], [5], "Add "),
		("an unpublished method", [call("web", page, "Hidden", [])], [None], ""),
		("a sub-frame", [call("web", page, "Add", [2, 3], False)], [None], ""),
		("a page outside the folder", [call("web", "file:///etc/page.html", "Add", [2, 3])], [None], ""),
		("a page escaping the folder", [call("web", page.replace("page.html", "%2e%2e/%2e%2e/page.html"), "Add", [2, 3])], [None], ""),
		("a page left before the call ran", [call("web", page, "Add", [2, 3]), {"webGo": ["web", other]}], [None], ""),
		("texts stay texts", [call("web", page, "Record", [":C41"])], [None], "Record :C41 "),
		("not JSON", [{"webCall": ["web", page, "Add(2;3)", True]}], [None], ""),
	]
	for name, steps, replies, log in cases:
		end, _ = run(work, app, [{"webGo": ["web", page]}, {"webGo": ["closed", page]}] + steps + [{"idle": 1}])
		web = end.get("web", {}).get("web", {})
		check(web.get("replies") == replies, f"{name}: answered {web.get('replies')}, not {replies}")
		check(end.get("texts", {}).get("log") == log, f"{name}: logged {end.get('texts', {}).get('log')!r}, not {log!r}")

	# The area's own content: its page may call, until the area shows another; a page of the
	# same URL the area did not load itself may not.
	cases = [
		("its own content", [{"click": "content"}, call("web", "about:blank", "Add", [2, 3])], [5], "about:blank <p>hello</p> 40 Add "),
		("its content left", [{"click": "content"}, call("web", "about:blank", "Add", [2, 3]), {"webGo": ["web", page]}], [None], "about:blank <p>hello</p> 40 "),
		("its content replaced by an open", [{"click": "content"}, {"click": "open1"}, {"webGo": ["web", "about:blank"]}, call("web", "about:blank", "Add", [2, 3])], [None], "about:blank <p>hello</p> 40 "),
		("no content of its own", [{"webGo": ["web", "about:blank"]}, call("web", "about:blank", "Add", [2, 3])], [None], ""),
	]
	for name, steps, replies, log in cases:
		end, _ = run(work, app, steps + [{"idle": 1}])
		web = end.get("web", {}).get("web", {})
		check(web.get("replies") == replies, f"{name}: answered {web.get('replies')}, not {replies}")
		check(end.get("texts", {}).get("log") == log, f"{name}: logged {end.get('texts', {}).get('log')!r}, not {log!r}")

	# An area that says nothing of method access allows none.
	end, _ = run(work, app, [{"webGo": ["closed", page]}, call("closed", page, "Add", [2, 3]), {"idle": 1}])
	check(end.get("web", {}).get("closed", {}).get("replies") == [None], f"the closed area answered {end.get('web', {}).get('closed')}")
	check(end.get("texts", {}).get("log") == "", f"the closed area ran {end.get('texts', {}).get('log')!r}")

	# Past 10,000 waiting calls the next answers null at once and is logged; the others run.
	end, errors = run(work, app, [{"webGo": ["web", page]}, {"webFlood": ["web", 10001]}, {"idle": 1}])
	replies = end.get("web", {}).get("web", {}).get("replies", [])
	check(len(replies) == 10001 and replies.count(None) == 1 and replies.count(2) == 10000, f"the flood answered {len(replies)} calls, {replies.count(None)} null")
	check("dropped" in errors, f"the dropped call was not logged: {errors!r}")

	# No engine: the fixed picture, red at its ring's left edge, over the area.
	png = os.path.join(work, "none.png")
	end, _ = run(work, app, [{"capture": png}], engine=None)
	check(end.get("web", {}).get("web") == {"engine": False}, f"an engine without QZ_WEBENGINE: {end.get('web')}")
	probe = subprocess.run(["convert", png, "-format", "%[pixel:p{35,110}]", "info:"], capture_output=True, text=True).stdout
	check(probe.startswith("srgb") and int(probe.split("(")[1].split(",")[0]) > 150 and int(probe.split(",")[1]) < 80, f"no fixed picture drawn: {probe}")

if failures:
	print("\n".join(failures))
	sys.exit(1)
print("qzform web checks passed")
