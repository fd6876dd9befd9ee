"""What the checks of qzserver and its clients share: the failures kept and reported, the
users of the shop's password file, and the server stopped as a user stops it."""
import os
import signal
import subprocess
import sys

failures = []


def check(condition, what):
	if not condition:
		failures.append(what)
		print("FAIL:", what)


def make_users(folder, extra=(), more_users=()):
	"""ann (the designer, user 1), bob (the administrator, user 2) and more_users' (name,
	password) pairs after them in a password file only the owner reads, and a file holding each
	password (and each of extra's (name, password) pairs)."""
	users = os.path.join(folder, "users")
	subprocess.run(["htpasswd", "-bcB", users, "ann", "secret"], check=True, stderr=subprocess.DEVNULL)
	for name, text in (("bob", "other"), *more_users):
		subprocess.run(["htpasswd", "-bB", users, name, text], check=True, stderr=subprocess.DEVNULL)
	os.chmod(users, 0o600)
	passwords = {}
	for name, text in (("ann", "secret"), ("bob", "other"), *more_users, *extra):
		passwords[name] = os.path.join(folder, name + ".pw")
		with open(passwords[name], "w") as handle:
			handle.write(text + "\n")
	return users, passwords


def stop_server(server):
	"""SIGTERM, and a clean exit within 30 seconds."""
	server.send_signal(signal.SIGTERM)
	try:
		status = server.wait(timeout=30)
	except subprocess.TimeoutExpired:
		server.kill()
		status = -1
	check(status == 0, f"a clean stop: {status}")


def finish():
	print(f"{0 if failures else 1} passed, {len(failures)} failed")
	sys.exit(1 if failures else 0)
