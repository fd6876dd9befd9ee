#!/usr/bin/env python3
"""Web areas on the integrated engine (WebKitGTK) in qz under Xvfb, driven by the control
channel. The form's area opens a page of a local HTTP server whose origin the database's
setting allows: its script's $qz.Add(2, 3, r => $qz.Record(r)) makes Record write 5 (a call
answers undefined; a method that sets no result gives its callback undefined), the same
call posted to window.webkit.messageHandlers.qz answers 23, a post naming an unpublished method
answers null, and $qz lists only the published methods, gives a new function at each read and
takes no change; web_area_script_evaluate of "1+1" with
the long kind gives 2 and web_area_title_get the page's title. A click on the page's link (the
mouse forwarded to the engine) opens a page of a second server on another port, which finds
$qz undefined and whose post answers null: the second server's log shows /nobridge and
/post-null. Keys typed after a click in the page's field reach it. The page is drawn in the
area (its colour in a capture).

  web_area_engine_checks.py QZ QZAPP FIXTURES
"""
import os
import shutil
import socket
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

PAGE = """<html><head><title>Bridge page</title></head>
<body style="margin:0;background:#00c000">
<a id="away" href="http://127.0.0.1:{other}/other.html" style="display:block;width:100%;height:150px">away</a>
<input id="field" style="display:block;height:30px;width:100%;margin:0;border:0;padding:0">
<script>
document.getElementById("field").addEventListener("focus", () => $qz.Record("field focused"));
document.getElementById("field").addEventListener("input", e => {{ if (e.target.value == "hi") $qz.Record("typed hi"); }});
$qz.Add(2, 3, r => $qz.Record(r));
$qz.Record("none", function (r) {{ $qz.Record("none gives " + typeof r + " " + arguments.length); }});
$qz.Record("returns " + typeof $qz.Add(1, 2));
window.webkit.messageHandlers.qz.postMessage({{method: "Add", parameters: [20, 3]}}).then(r => $qz.Record("posted " + r));
window.webkit.messageHandlers.qz.postMessage({{method: "Hidden", parameters: []}}).then(r => $qz.Record("hidden " + r));
$qz.Record("keys " + Object.keys($qz).join(","));
$qz.Record("fresh " + ($qz.Add !== $qz.Add) + " " + ("Hidden" in $qz) + " " + typeof $qz.Hidden + " " + Reflect.set($qz, "Add", null));
</script></body></html>
"""

OTHER = """<html><body style="margin:0;background:#0000ff">
<script>
fetch(typeof $qz === "undefined" ? "/nobridge" : "/bridge");
window.webkit.messageHandlers.qz.postMessage({method: "Add", parameters: [1, 1]}).then(r => fetch("/post-" + r));
</script></body></html>
"""

SHOW = """vURL:="http://127.0.0.1:{port}/page.html"
$w:=form_window_open("Forms/Web.json";1)
form_dialog_show("Forms/Web.json")
"""

RECORD = """// What page script gives, in the log
event_log_write(1;"Record "+value_to_text($1))
"""

ON_WEB = """// The end of each load: a script's value and the page's title
If (form_current_event_code=49)
	event_log_write(1;"loaded "+value_to_text(web_area_script_evaluate(*;"web";"1+1";9))+" "+web_area_title_get(*;"web"))
End if
"""


def free_port():
	with socket.socket() as probe:
		probe.bind(("127.0.0.1", 0))
		return probe.getsockname()[1]


def serve(folder, port, log):
	return subprocess.Popen([sys.executable, "-m", "http.server", str(port), "--bind", "127.0.0.1"], cwd=folder, stdout=log, stderr=subprocess.STDOUT)


def wait_for(path, text, tries=400):
	for _ in range(tries):
		with open(path) as source:
			if text in source.read():
				return True
		time.sleep(0.05)
	return False


with tempfile.TemporaryDirectory() as work:
	port, other = free_port(), free_port()
	source = os.path.join(work, "src")
	shutil.copytree(os.path.join(FIXTURES, "app"), source)
	os.makedirs(os.path.join(source, "database"), exist_ok=True)
	with open(os.path.join(source, "database", "onStartup.qzm"), "w") as out:
		out.write('$p:=process_start("Show_web";0;"Web")\n')
	for name, text in (("Show_web", SHOW.format(port=port)), ("Record", RECORD), ("On_web", ON_WEB)):
		with open(os.path.join(source, "methods", name + ".qzm"), "w") as out:
			out.write(text)
	with open(os.path.join(source, "settings.QzSettings"), "w") as out:
		out.write(f'<preferences><com.qz><web_area bridge_origins="http://127.0.0.1:{port}"/></com.qz></preferences>\n')
	sites = {}
	for name, page, text in (("one", "page.html", PAGE.format(other=other)), ("two", "other.html", OTHER)):
		sites[name] = os.path.join(work, name)
		os.makedirs(sites[name])
		with open(os.path.join(sites[name], page), "w") as out:
			out.write(text)
	built = os.path.join(work, "out")
	if not qzcontrol.build_app(QZAPP, source, built):
		sys.exit(1)

	logs = {name: open(os.path.join(work, name + ".log"), "w") for name in sites}
	servers = [serve(sites["one"], port, logs["one"]), serve(sites["two"], other, logs["two"])]
	env = qzcontrol.run_env(work, os.path.join(work, "c.sock"))
	env.pop("QZ_DISPLAY", None)
	env["QZ_WEBENGINE"] = "webkit"
	run_out = os.path.join(work, "run.out")
	green = b""
	try:
		with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
			qz = subprocess.Popen([QZ, os.path.join(built, "Webs.qzbase")], stdout=out, stderr=err, env=env)
		try:
			channel = qzcontrol.connect(env["QZ_CONTROL"])
			qzcontrol.wait_line(run_out, "Record posted")
			qzcontrol.wait_line(run_out, "Record hidden")
			qzcontrol.wait_line(run_out, "Record none gives")
			window = channel.window("Web")
			content = window["content"]
			capture = os.path.join(work, "page.png")
			# Inside the area (10, 10 in the form, 300 by 200): the page's green, once the
			# area drew the engine's pixels.
			for _ in range(100):
				channel.ask(do="capture", path=capture)
				green = qzcontrol.region(capture, int(content["left"]) + 150, int(content["top"]) + 100, 1, 1)
				if len(green) == 3 and green[1] > 150 and green[0] < 80:
					break
				time.sleep(0.05)
			# The keys typed after a click in the page's field reach it; a click on its link
			# follows it.
			channel.ask(do="click", x=content["left"] + 60, y=content["top"] + 10 + 165)
			qzcontrol.wait_line(run_out, "Record field focused")
			for key in "hi":
				channel.ask(do="key", key=ord(key))
			qzcontrol.wait_line(run_out, "Record typed hi")
			channel.ask(do="click", x=content["left"] + 60, y=content["top"] + 60)
			check(wait_for(os.path.join(work, "two.log"), "/post-null"), "the other page's post got an answer other than null")
			channel.ask(do="quit")
			status = qzcontrol.wait(qz, 60)
			check(status == 0, f"qz ended with status {status}")
		except (AssertionError, OSError, ValueError) as error:
			check(False, f"{error}: {open(os.path.join(work, 'run.err')).read()}")
			qzcontrol.stop(qz)
	finally:
		for server in servers:
			server.terminate()
			server.wait()
		for log in logs.values():
			log.close()

	lines = qzcontrol.log_lines(run_out)
	for expected in ("Record 5", "Record none gives undefined 1", "Record returns undefined", "Record posted 23", "Record hidden null", "Record keys Add,Record", "Record fresh true false undefined false", "loaded 2 Bridge page"):
		check(expected in lines, f"no line {expected!r} in {lines}")
	check(not any(line.startswith("Hidden") for line in lines), "the unpublished method ran")
	with open(os.path.join(work, "two.log")) as source:
		served = source.read()
	check("GET /nobridge" in served and "GET /bridge" not in served, f"the other origin's page saw $qz: {served}")
	check(len(green) == 3 and green[1] > 150 and green[0] < 80 and green[2] < 80, f"the page is not drawn in the area: {list(green)}")

sys.exit(checks.report("web area engine checks"))
