#!/usr/bin/env python3
"""A form window's memorized geometry as a user meets it, with XDG_CONFIG_HOME in a temporary
folder: project form "a/b" (memorizeGeometry) run by qzform run --app --dialog --geometry,
resized to 500 by 300 and closed, leaves "[projectForm]/a%2Fb.json" in the geometry folder with
"geometryStamp" 0, "bounds" 500 by 300, each object's "bounds", a "value" for the memorizing
input and none for the "%password" one; the next run opens at 500 by 300 with the value back
and OK where the resize left it; a file with "geometryStamp" 7, or without "bounds", restores
nothing; "page": 2 opens page 2, 0 and 9 page 1.

  qzform_window_geometry_checks.py QZAPP QZFORM FIXTURE
"""
import glob
import json
import os
import subprocess
import sys
import tempfile

QZAPP, QZFORM, FIXTURE = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


with tempfile.TemporaryDirectory() as work:
	built = subprocess.run([QZAPP, "build", FIXTURE, work], capture_output=True, text=True)
	if built.returncode != 0:
		print(built.stderr)
		sys.exit(1)
	app = os.path.join(work, "Memo.qzbase", "Memo.QzB")
	config = os.path.join(work, "config")
	env = dict(os.environ, XDG_CONFIG_HOME=config, HOME=os.path.join(work, "home"))

	def run(steps):
		script = os.path.join(work, "script.json")
		with open(script, "w") as out:
			json.dump(steps, out)
		result = subprocess.run([QZFORM, "run", "--app", app, "--dialog", "Forms/Memo.json", script, "--geometry", "--rects"], capture_output=True, text=True, env=env)
		check(result.returncode == 0, f"run exited {result.returncode}: {result.stderr}")
		lines = result.stdout.splitlines()
		return json.loads(lines[-1]) if result.returncode == 0 and lines else {"rects": {}, "values": {}, "window": []}

	first = run([{"click": "memo"}, {"text": "kept"}, {"click": "secret"}, {"text": "hidden"}, {"key": "Tab"}, {"resize": [500, 300]}])
	check(first["window"][2:] == [500, 300], f"the first window measures {first['window']}")
	files = glob.glob(os.path.join(config, "**", "a%2Fb.json"), recursive=True)
	check(len(files) == 1, f"geometry files: {files}")
	if files:
		path = files[0]
		check(os.path.basename(os.path.dirname(path)) == "[projectForm]", f"the file is in {os.path.dirname(path)}")
		with open(path) as source:
			saved = json.load(source)
		check(saved.get("geometryStamp") == 0, f"stamp {saved.get('geometryStamp')}")
		bounds = saved.get("bounds", {})
		check((bounds.get("width"), bounds.get("height")) == (500, 300), f"bounds {bounds}")
		objects = saved.get("objects", {})
		check(all("bounds" in objects.get(name, {}) for name in ("memo", "secret", "bOK", "other")), f"objects {sorted(objects)}")
		check(objects.get("memo", {}).get("value") == "kept", f"memo's member {objects.get('memo')}")
		check("value" not in objects.get("secret", {"value": 1}), f"the password's member {objects.get('secret')}")
		check("hidden" not in json.dumps(saved), "the password's text is in the file")
		moved = objects.get("bOK", {}).get("bounds", {})

		capture = os.path.join(work, "restored.png")
		second = run([{"capture": capture}])
		shown = subprocess.run(["identify", "-format", "%wx%h", capture], capture_output=True, text=True).stdout.strip()
		check(shown == "500x300", f"the restored window's capture measures {shown}")
		check(second["window"][2:] == [500, 300], f"the second window measures {second['window']}")
		check(second["values"].get("memo") == "kept", f"memo restored as {second['values'].get('memo')}")
		check(second["rects"].get("bOK") == [moved.get("left"), moved.get("top"), moved.get("left", 0) + moved.get("width", 0), moved.get("top", 0) + moved.get("height", 0)],
			f"OK at {second['rects'].get('bOK')}, saved {moved}")

		# Another stamp, or no bounds: the designed geometry; page 0 opens page 1.
		for change, label in (({"geometryStamp": 7}, "stamp 7"), ({"bounds": None}, "no bounds")):
			altered = dict(saved, **change)
			if altered.get("bounds") is None:
				del altered["bounds"]
			with open(path, "w") as out:
				json.dump(altered, out)
			report = run([])
			check(report["window"][2:] == [300, 200], f"{label}: the window measures {report['window']}")
			check(report["values"].get("memo") == "", f"{label}: memo shows {report['values'].get('memo')}")
		for stored, shown in ((2, 2), (0, 1), (9, 1)):
			with open(path, "w") as out:
				json.dump(dict(saved, page=stored), out)
			report = run([])
			check(report.get("page") == shown, f"page {stored} opens page {report.get('page')}")

if failures:
	print("\n".join(failures))
	sys.exit(1)
print("window geometry checks passed")
