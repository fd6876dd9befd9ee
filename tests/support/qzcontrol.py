"""Helpers of the check scripts that drive qz headless through its control channel (QZ_CONTROL):
the run's environment, the project build, the client connection and its commands, the log's
lines and the pixels of a capture.

A script imports it after putting this folder on sys.path; a client run by run_client (python -c)
gets the folder on PYTHONPATH and imports it the same way.
"""
import contextlib
import json
import os
import socket
import subprocess
import sys
import time

SUPPORT = os.path.dirname(os.path.abspath(__file__))


class Checks:
	"""The failures of a script, reported at its end."""

	def __init__(self):
		self.failures = []

	def check(self, condition, message):
		if not condition:
			self.failures.append(message)

	def report(self, name):
		for failure in self.failures:
			print("FAIL:", failure)
		if not self.failures:
			print(name + ": all checks passed")
		return 1 if self.failures else 0


def build_app(qzapp, src, out):
	"""Runs qzapp build; prints the failure and returns False when it fails."""
	built = subprocess.run([qzapp, "build", src, out], capture_output=True, text=True)
	if built.returncode != 0:
		print("FAIL: qzapp build:", built.stdout, built.stderr)
		return False
	return True


def run_env(work, control=None):
	"""The environment of a qz run with its XDG folders in work (the runtime folder too, where a
	display run meets a running qz of the same installation and hands over to it), and the
	control socket's path."""
	runtime = os.path.join(work, "runtime")
	os.makedirs(runtime, mode=0o700, exist_ok=True)
	env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_STATE_HOME=os.path.join(work, "state"), XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"), XDG_RUNTIME_DIR=runtime)
	if control is not None:
		env["QZ_CONTROL"] = control
	return env


def on_display(env):
	"""The environment for a run on the display (SDL): the display's libraries (SDL, D-Bus)
	keep process-wide blocks to the end, which the leak checker is told not to count."""
	return dict(env, QZ_DISPLAY="sdl", ASAN_OPTIONS=env.get("ASAN_OPTIONS", "") + ":detect_leaks=0")


def write_mdi_bounds(env, bounds='{"bounds":{"left":10,"top":20,"width":1500,"height":900}}\n'):
	"""The application window's memorized bounds in the run's configuration folder."""
	folder = os.path.join(env["XDG_CONFIG_HOME"], "qz", "Qz Window Bounds v17")
	os.makedirs(folder)
	with open(os.path.join(folder, "MDI.json"), "w") as out:
		out.write(bounds)


def run_client(code, *args, timeout=40, cwd=None):
	"""Runs a client's source with python -c, this folder importable. A client still running a
	few seconds before its timeout prints its stack and ends, so a stuck step names itself (the
	source's line N is line N + 1 of "<string>")."""
	env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
	env["PYTHONPATH"] = SUPPORT + (os.pathsep + env["PYTHONPATH"] if env.get("PYTHONPATH") else "")
	watchdog = f"import faulthandler; faulthandler.dump_traceback_later({max(timeout - 3, 1)}, exit=True)\n"
	return subprocess.run([sys.executable, "-c", watchdog + code, *args], capture_output=True, text=True, timeout=timeout, env=env, cwd=cwd)


def run_with_client(checks, qz, base, work, client, timeout=90, edit_env=None):
	"""Runs qz on the base with its control channel while the client's source (run_client, given
	the socket and the run's output) drives it; the client's last line read as JSON, the run's
	status once stopped, its output lines and standard error. A failed client, a status of 128 or
	more and a sanitizer's report are failures of checks. edit_env, when given, changes the run's
	environment before the window places are written into it."""
	env = run_env(work, os.path.join(work, "c.sock"))
	if edit_env:
		edit_env(env)
	write_mdi_bounds(env)
	run_out = os.path.join(work, "run.out")
	report = {}
	with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
		process = subprocess.Popen([qz, base], stdout=out, stderr=err, env=env)
		try:
			answer = run_client(client, env["QZ_CONTROL"], run_out, timeout=timeout)
			checks.check(answer.returncode == 0, f"the client failed: {answer.stderr}")
			if answer.returncode == 0:
				report = json.loads(answer.stdout.strip().split("\n")[-1])
		except subprocess.TimeoutExpired:
			checks.check(False, "the client did not finish")
		status = stop(process)
	with open(os.path.join(work, "run.err")) as source:
		errors = source.read()
	checks.check(status < 128, f"qz ended with status {status}: {errors}")
	checks.check("AddressSanitizer" not in errors and "runtime error" not in errors, f"sanitizer reports {errors}")
	return report, log_lines(run_out), errors


def stop(process, timeout=30):
	"""Terminates a run and waits for it; kills it when it does not end in time."""
	process.terminate()
	return wait(process, timeout)


def wait(process, timeout=30):
	"""The run's exit status, or -1 once killed for not ending in time."""
	try:
		return process.wait(timeout=timeout)
	except subprocess.TimeoutExpired:
		process.kill()
		return -1


class Channel:
	"""A connection to qz's control socket: one JSON command a line, one answer a line."""

	def __init__(self, stream):
		self.stream = stream

	def ask(self, **command):
		self.stream.write(json.dumps(command) + "\n")
		self.stream.flush()
		return json.loads(self.stream.readline())

	def visible(self, title):
		return [w for w in self.ask(do="windows")["windows"] if w["title"] == title and w["visible"]]

	def window(self, title, tries=1200):
		"""The first visible window of the title, once there is one."""
		for _ in range(tries):
			found = self.visible(title)
			if found:
				return found[0]
			time.sleep(0.05)
		raise AssertionError("no window " + title)


	def new_dialog(self, seen, tries=400):
		"""The next internal dialog (a visible "DLQz" window) whose reference is not in seen,
		added to it."""
		for _ in range(tries):
			found = [w for w in self.ask(do="windows")["windows"] if w["visible"] and w.get("kind_code") == "DLQz"]
			if found and found[0]["reference"] not in seen:
				seen.add(found[0]["reference"])
				return found[0]
			time.sleep(0.05)
		raise AssertionError("no new dialog")

	def dismiss_alerts(self, process, tries=600):
		"""Until the run ends: each alert shown (a dialog titled "Attention") has its message
		noted and its OK clicked. The messages in order."""
		said, seen = [], set()
		for _ in range(tries):
			if process.poll() is not None:
				break
			try:
				found = [w for w in self.ask(do="windows")["windows"] if w["visible"] and w["title"] == "Attention" and w["reference"] not in seen]
				if found:
					objects = self.objects(found[0])
					seen.add(found[0]["reference"])
					said.append(objects["mess0"]["value"])
					self.click_object(objects["bOK"])
			except (OSError, ValueError, AssertionError, KeyError):
				# The run ended while it was asked.
				break
			time.sleep(0.05)
		return said

	def objects(self, window):
		"""The form objects of a window by name."""
		answer = self.ask(do="objects", window=window["reference"])
		assert answer["ok"], answer
		return {o["name"]: o for o in answer["objects"]}

	def click_object(self, described):
		"""A click in the middle of an object as objects describes it."""
		r = described["rect"]
		assert self.ask(do="click", x=(r["left"] + r["right"]) / 2, y=(r["top"] + r["bottom"]) / 2)["ok"]

	def click_row(self, rect, row, x=None, height=22):
		"""A click on a row (from 1) of a list of rows of the height, at x or near its left."""
		assert self.ask(do="click", x=x if x is not None else rect["left"] + 30, y=rect["top"] + height * (row - 0.5))["ok"]

	def wait_row(self, window, rect, row, shot, height=22, tries=400):
		"""Waits until a row of a list in the window shows: its text's first pixels are no
		longer blank in a capture of the window into shot."""
		for _ in range(tries):
			assert self.ask(do="capture", path=shot, window=window["reference"])["ok"]
			c = window["content"]
			x, y = int(rect["left"] - c["left"]) + 4, int(rect["top"] - c["top"] + height * (row - 0.5))
			if any(value != 255 for value in region(shot, x, y - 2, 40, 5)):
				return
			time.sleep(0.05)
		raise AssertionError("no row %d" % row)


def connect(path, tries=1200):
	"""The channel of the socket, once qz listens on it."""
	for _ in range(tries):
		try:
			s = socket.socket(socket.AF_UNIX)
			s.connect(path)
			return Channel(s.makefile("rw"))
		except OSError:
			time.sleep(0.05)
	raise AssertionError("no control channel")


def log_lines(out):
	"""The lines of a run's output, empty ones included."""
	with open(out) as source:
		return source.read().split("\n")


def wait_line(out, prefix, tries=1200):
	"""Waits for a line of the output starting with prefix; returns it."""
	for _ in range(tries):
		for line in log_lines(out):
			if line.startswith(prefix):
				return line
		time.sleep(0.05)
	with open(out) as source:
		raise AssertionError("no line " + prefix + ": " + source.read())


def wait_count(out, prefix, count, tries=1200):
	"""Waits for count lines of the output starting with prefix."""
	for _ in range(tries):
		if sum(1 for line in log_lines(out) if line.startswith(prefix)) >= count:
			return
		time.sleep(0.05)
	with open(out) as source:
		raise AssertionError("no line " + prefix + ": " + source.read())


def until(read, test, tries=600):
	"""The value read once the test takes it, polling; the last value read when it never does."""
	for _ in range(tries):
		value = read()
		if test(value):
			return value
		time.sleep(0.05)
	return value


def region(png, x, y, width, height):
	"""The bytes of a rectangle of the picture, red, green and blue a pixel, read in one call."""
	return subprocess.run(["convert", png, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"], capture_output=True).stdout


def pixel(png, x, y):
	"""A pixel of the picture as convert names it, "srgb(r,g,b)"."""
	return subprocess.run(["convert", png, "-format", "%[pixel:p{" + str(x) + "," + str(y) + "}]", "info:"], capture_output=True, text=True).stdout.strip()


@contextlib.contextmanager
def guarded_run(checks, command, env, work, errors=(AssertionError, OSError, ValueError, KeyError, IndexError, subprocess.CalledProcessError)):
	"""qz started with the command in env, its output in work's run.out and run.err, for the
	steps of a check, which get the process and the output's path. An error among errors becomes
	a failure that shows the run's output and errors; whatever happens, the run does not outlive
	the steps."""
	out_path, err_path = os.path.join(work, "run.out"), os.path.join(work, "run.err")
	with open(out_path, "w") as out, open(err_path, "w") as err:
		proc = subprocess.Popen(command, stdout=out, stderr=err, env=env)
	try:
		yield proc, out_path
	except errors as error:
		with open(err_path) as errors_text:
			checks.failures.append(f"{error!r}: {log_lines(out_path)} {errors_text.read()}")
	finally:
		if proc.poll() is None:
			proc.kill()
			proc.wait()
